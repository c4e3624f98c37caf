// Start-up and shut-down on the real widgets, and the window as the definition builds it.
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include <algorithm>
#include <set>

#include "ini/store.h"
#include "qt/qt_style.h"
#include "tests/support/qt_harness.h"
#include "ui/definition.h"

using platform::Property;
using platform::qt::QtPlatform;
using qttest::Gbk;
using qttest::QtRun;

// Drives the tool's main window through QtRun, which starts it in a fresh folder, and checks it
// against the ui definition: the start-up state, port settings kept across a restart, fixed
// geometry and control placement, and the choice lists. Each slot builds its own QtRun, finds
// widgets by control id through QtPlatform::widget, and reads each value twice: from the Qt widget
// and through platform::GetText/GetInt. Text from the platform calls is compared with Gbk(...)
// bytes, and Qt text with QStrings. Closing or restarting the run writes 配置.qlb, which the first
// two slots read back.
class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void startsOnTheInstructionsWithTheDeviceButtonsOff() {
        QtRun run;
        QtPlatform& p = run.p();
        QVERIFY(p.windowAlive());
        QVERIFY(p.window()->isVisible());

        // Caption: the prefix with its three blanks, then the settings file's path.
        const std::string title =
            Gbk(QStringLiteral("QLB控制中心配置程序_V1.3   ")) + run.dir() + Gbk(QStringLiteral("/配置.qlb"));
        // The platform call gives GBK bytes and the widget gives a QString, so the same title is
        // checked in both encodings.
        QCOMPARE(platform::GetText(p, ui::MainWindowId(), Property::WindowTitle), title);
        QCOMPARE(p.window()->windowTitle(), qttest::FromGbk(title));

        auto* tabs = qobject_cast<QTabWidget*>(p.widget(ui::Tabs()));
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 8);
        // Index 7 is the last of the 8 tabs, the instructions page; a code box on another page is
        // therefore hidden.
        QCOMPARE(tabs->currentIndex(), 7);
        QCOMPARE(tabs->tabText(7), QStringLiteral("使用说明"));
        QVERIFY(p.widget(ui::InstructionsBox())->isVisible());
        QVERIFY(!p.widget(ui::CodeBox(1))->isVisible());

        const QString status = QStringLiteral("状态：串口未打开...");
        QCOMPARE(platform::GetText(p, ui::StatusBar(), Property::EditText), Gbk(status));
        QVERIFY(p.widget(ui::StatusBar())->findChild<QLabel*>()->text() == status);

        // Fresh folder: no settings, so both port boxes are emptied.
        QCOMPARE(qobject_cast<QLineEdit*>(p.widget(ui::PortNumberBox()))->text(), QString());
        QCOMPARE(qobject_cast<QLineEdit*>(p.widget(ui::BaudRateBox()))->text(), QString());

        const auto& device = ui::DeviceButtons();
        QCOMPARE(device.size(), std::size_t(20));
        const std::set<platform::ControlId> deviceSet(device.begin(), device.end());
        const ui::Definition& def = ui::MainWindow();
        int checked = 0;
        // Walks every id in the definition and skips ids with no widget and the main window
        // itself, so only real child controls are checked.
        for (platform::ControlId id = 0; id < static_cast<platform::ControlId>(def.controls.size()); ++id) {
            QWidget* w = p.widget(id);
            if (!w || id == ui::MainWindowId()) continue;
            const bool shouldBeOff = deviceSet.count(id) != 0;
            // A mismatch shows up as isEnabled equal to shouldBeOff: an enabled device button
            // (true == true) or a disabled other control (false == false). The failure names the
            // control.
            if (w->isEnabled() == shouldBeOff) QFAIL(qPrintable(qttest::FromGbk(def.controls[id].name)));
            QCOMPARE(platform::GetInt(p, id, Property::Disabled), shouldBeOff ? 1 : 0);
            ++checked;
        }
        // Guards against a loop that passes by skipping almost everything; the 820 row widgets
        // counted in rowsAndListsFollowTheDefinition alone exceed this.
        QVERIFY(checked > 820);

        run.close();
        QVERIFY(!p.windowAlive());
        QVERIFY(!p.window()->isVisible());
        const QString settings = run.path(QStringLiteral("配置.qlb"));
        QVERIFY(QFileInfo::exists(settings));
        const std::string bytes = qttest::FileBytes(settings);
        QVERIFY(bytes.find(Gbk(QStringLiteral("[串口配置]"))) != std::string::npos);
        // The emptied port number must be saved as an empty value; either line ending is accepted.
        QVERIFY(bytes.find(Gbk(QStringLiteral("端口号=\r\n"))) != std::string::npos ||
                bytes.find(Gbk(QStringLiteral("端口号=\n"))) != std::string::npos);
        QVERIFY(bytes.find(Gbk(QStringLiteral("波特率="))) != std::string::npos);
        // Closing must destroy the window exactly once, so the shut-down that writes the settings
        // does not run twice.
        QCOMPARE(run.count(platform::EventKind::WindowDestroying, ui::MainWindowId()), 1);
    }

    void portSettingsComeBackAtTheNextStart() {
        QtRun run;
        auto* number = qobject_cast<QLineEdit*>(run.p().widget(ui::PortNumberBox()));
        auto* baud = qobject_cast<QLineEdit*>(run.p().widget(ui::BaudRateBox()));
        QTest::keyClicks(number, QStringLiteral("com3"));  // no upper-casing in the port boxes
        QTest::keyClicks(baud, QStringLiteral("115200"));
        QCOMPARE(number->text(), QStringLiteral("com3"));
        // restart ends the tool, which saves the boxes, and starts it again in the same folder, so
        // the values can only come back from the settings file.
        run.restart();
        QCOMPARE(platform::GetText(run.p(), ui::PortNumberBox(), Property::EditText), std::string("com3"));
        QCOMPARE(platform::GetText(run.p(), ui::BaudRateBox(), Property::EditText), std::string("115200"));
    }

    void windowIsFixedSizeAndPlacesControlsByTheDefinition() {
        QtRun run;
        QtPlatform& p = run.p();
        QWidget* w = p.window();
        QCOMPARE(w->size(), QSize(1074, 672));
        // Equal minimum and maximum sizes make the window fixed-size.
        QCOMPARE(w->minimumSize(), w->maximumSize());
        QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(w->windowFlags() & Qt::WindowMinimizeButtonHint);
        const QImage icon = platform::qt::DrawAppIconImage();
        QCOMPARE(icon.size(), QSize(256, 256));
        QVERIFY(icon.hasAlphaChannel());
        // The icon's corner is fully transparent and its centre fully opaque.
        QVERIFY(qAlpha(icon.pixel(0, 0)) == 0 && qAlpha(icon.pixel(128, 128)) == 255);

        // The status bar runs along the bottom edge.
        QWidget* status = p.widget(ui::StatusBar());
        // geometry().bottom() is inclusive, so a bar flush with the bottom edge ends at height -
        // 1.
        QCOMPARE(status->geometry().bottom(), w->height() - 1);
        QCOMPARE(status->width(), w->width());

        // Rows stand where the layout table puts them, measured from the tab control's top
        // left corner with its header row, whatever height the style gives the header.
        auto* tabs = p.widget(ui::Tabs());
        // Positions are mapped into the tab control's coordinates, not the page's, so a change in
        // header height must not move them.
        const auto at = [&](platform::ControlId id) { return p.widget(id)->mapTo(tabs, QPoint(0, 0)); };
        QCOMPARE(at(ui::CodeBox(41)), QPoint(824, 23 + 200));  // entry 41: ninth row of column 3
        QCOMPARE(at(ui::CircuitChoice(42)), QPoint(2, 24));    // entry 1 of area 2
        QCOMPARE(at(ui::StateChoice(246)), QPoint(784, 24 + 200));
        QCOMPARE(at(ui::CodeBox(247)), QPoint(110, 24));  // scene rows: no state choice
        QCOMPARE(at(ui::EraseButton(4)), QPoint(779, 384));
        QCOMPARE(p.widget(ui::CodeBox(16))->size(), QSize(230, 20));
        // A taller header moves the pages down; the rows must stay where they were.
        QFont big = tabs->font();
        big.setPixelSize(30);
        tabs->setFont(big);
        QCoreApplication::processEvents();
        // The page itself moved below the 30-pixel header, yet the next line expects the row at
        // the same point as before, so placement makes up for the header height.
        QVERIFY(p.widget(ui::CodeBox(41))->parentWidget()->mapTo(tabs, QPoint(0, 0)).y() > 30);
        QCOMPARE(at(ui::CodeBox(41)), QPoint(824, 23 + 200));

        // The progress bar lies over the tab control's lower strip and is drawn on top.
        QWidget* bar = p.widget(ui::ProgressBar());
        QCOMPARE(bar->parentWidget(), tabs->parentWidget());
        const auto siblings = tabs->parentWidget()->children();
        // Among siblings, a later child is painted over an earlier one, so the bar must come after
        // the tab control.
        QVERIFY(siblings.indexOf(bar) > siblings.indexOf(tabs));

        auto* help = qobject_cast<QTextEdit*>(p.widget(ui::InstructionsBox()));
        QVERIFY(help->isReadOnly());
        QCOMPARE(help->palette().color(QPalette::Base), QColor(236, 236, 236));
        QVERIFY(help->toPlainText().startsWith(QStringLiteral("基础：")));
    }

    void rowsAndListsFollowTheDefinition() {
        QtRun run;
        QtPlatform& p = run.p();
        int rows = 0;
        for (int row = 1; row <= ui::kRows; ++row) {
            rows += p.widget(ui::CodeBox(row)) != nullptr;
            rows += p.widget(ui::CircuitChoice(row)) != nullptr;
            if (row <= ui::kStateRows) rows += p.widget(ui::StateChoice(row)) != nullptr;
        }
        QCOMPARE(rows, 820);

        auto* c1 = qobject_cast<QComboBox*>(p.widget(ui::CircuitChoice(1)));
        auto* c200 = qobject_cast<QComboBox*>(p.widget(ui::CircuitChoice(200)));
        auto* scene = qobject_cast<QComboBox*>(p.widget(ui::CircuitChoice(247)));
        QVERIFY(!c1->isEditable());
        // Rows share one list model; only its contents are shared, and each box keeps its own
        // current index.
        QCOMPARE(c1->model(), c200->model());  // one list for all rows that show it
        QCOMPARE(c1->count(), 65);
        QCOMPARE(scene->count(), 33);
        QCOMPARE(c1->currentIndex(), 0);
        QCOMPARE(platform::GetText(p, ui::StateChoice(42), Property::ComboText), Gbk(QStringLiteral("开")));
        QCOMPARE(platform::GetText(p, ui::StateChoice(170), Property::ComboText), Gbk(QStringLiteral("停")));
        QCOMPARE(platform::GetText(p, ui::BusIntervalChoice(), Property::ComboText), std::string("1E"));

        // Selection rule: beyond the last item selects the last, -1 and below none.
        platform::SetInt(p, ui::StateChoice(1), Property::ComboSelection, 4);
        // Setting 4 gives 1, so this list has two items and anything past the end is clamped to
        // the last.
        QCOMPARE(platform::GetInt(p, ui::StateChoice(1), Property::ComboSelection), 1);
        platform::SetInt(p, ui::StateChoice(1), Property::ComboSelection, -7);
        QCOMPARE(platform::GetInt(p, ui::StateChoice(1), Property::ComboSelection), -1);
        // With no selection the text is empty through the platform call and in the widget alike.
        QCOMPARE(platform::GetText(p, ui::StateChoice(1), Property::ComboText), std::string());
        QCOMPARE(qobject_cast<QComboBox*>(p.widget(ui::StateChoice(1)))->currentText(), QString());
        // The other rows sharing that list keep their own selection.
        QCOMPARE(platform::GetInt(p, ui::StateChoice(2), Property::ComboSelection), 1);
    }
};

// QTEST_MAIN creates a full QApplication, which the real widgets need.
QTEST_MAIN(StartupTest)
#include "startup_test.moc"
