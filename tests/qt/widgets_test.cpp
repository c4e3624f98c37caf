// The controls' own behaviour on the real widgets: code boxes, the receive log, choice
// lists, timers and the window properties.
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "qt/qt_widgets.h"
#include "tests/support/qt_harness.h"
#include "ui/definition.h"

using platform::EventKind;
using platform::Property;
using platform::qt::QtPlatform;
using qttest::FromGbk;
using qttest::Gbk;
using qttest::QtRun;

namespace {

std::string LogText(QtPlatform& p) { return platform::GetText(p, ui::ReceiveLog(), Property::EditText); }

// Until the log's widget has taken what was appended.
void WaitShown(QPlainTextEdit* log) {
    QTRY_COMPARE(qobject_cast<platform::qt::LogEdit*>(log)->pendingBytes(), std::size_t(0));
}

// The option a choice list paints itself with (QComboBox fills it in a protected member).
struct ComboPeek : QComboBox {
    static QStyleOptionComboBox Of(const QComboBox* box) {
        QStyleOptionComboBox opt;
        (box->*(&ComboPeek::initStyleOption))(&opt);
        return opt;
    }
};
QStyleOptionComboBox ComboOption(const QComboBox* box) { return ComboPeek::Of(box); }

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

}  // namespace

class WidgetsTest : public QObject {
    Q_OBJECT
private slots:
    void codeBoxUpperCasesTypedLettersOnly() {
        QtRun run;
        QtPlatform& p = run.p();
        const platform::ControlId code = ui::CodeBox(130);
        auto* box = qobject_cast<QLineEdit*>(p.widget(code));
        QVERIFY(box);
        QCOMPARE(box->font().pixelSize(), 10);

        QTest::keyClicks(box, QStringLiteral("ab 1f"));
        QCOMPARE(platform::GetText(p, code, Property::EditText), std::string("AB 1F"));

        // Text set by the program (a loaded file) is shown as it was set...
        platform::SetText(p, code, Property::EditText, "abc");
        QCOMPARE(box->text(), QStringLiteral("abc"));
        // ...and what is typed after it is still folded, without touching the rest.
        box->end(false);
        QTest::keyClicks(box, QStringLiteral("d"));
        QCOMPARE(box->text(), QStringLiteral("abcD"));

        QGuiApplication::clipboard()->setText(QStringLiteral("e0f"));
        if (QGuiApplication::clipboard()->text() == QStringLiteral("e0f")) {
            QTest::keySequence(box, QKeySequence::Paste);
            QCOMPARE(box->text(), QStringLiteral("abcDE0F"));
        } else {
            qInfo("no clipboard on this platform: pasting not checked");
        }
    }

    void receiveLogAppendsAtTheEndAndKeepsTheUserWithinItsLimit() {
        QtRun run;
        QtPlatform& p = run.p();
        auto* log = qobject_cast<QPlainTextEdit*>(p.widget(ui::ReceiveLog()));
        QVERIFY(log);

        p.AppendEditText(ui::ReceiveLog(), "01 77 ");
        p.AppendEditText(ui::ReceiveLog(), "\r\n" + Gbk(QStringLiteral("面板地址为：01")) + "\r\n");
        QCOMPARE(LogText(p), "01 77 \r\n" + Gbk(QStringLiteral("面板地址为：01")) + "\r\n");

        // Wherever the caret stands, an append goes to the end and takes the caret there.
        WaitShown(log);
        QTextCursor start = log->textCursor();
        start.movePosition(QTextCursor::Start);
        log->setTextCursor(start);
        p.AppendEditText(ui::ReceiveLog(), "FF ");
        QVERIFY(LogText(p).size() > 3 && LogText(p).substr(LogText(p).size() - 3) == "FF ");
        WaitShown(log);
        QCOMPARE(log->toPlainText(), FromGbk(LogText(p)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QCOMPARE(log->textCursor().position(), log->document()->characterCount() - 1);

        // Filled to its limit, it still shows the end. (The limit's cut is a rule of both
        // platforms, held in the contract tests.)
        platform::SetText(p, ui::ReceiveLog(), Property::EditText, "");
        p.AppendEditText(ui::ReceiveLog(), std::string(19995, 'A') + "\r\nBCD");
        QCOMPARE(LogText(p).size(), std::size_t(20000));
        WaitShown(log);
        QVERIFY(log->verticalScrollBar()->maximum() > 0);
        QCOMPARE(log->verticalScrollBar()->value(), log->verticalScrollBar()->maximum());

        // The user cannot type past the limit either; after emptying, both work again.
        QTest::keyClicks(log, QStringLiteral("xyz"));
        QCOMPARE(LogText(p).size(), std::size_t(20000));
        platform::SetText(p, ui::ReceiveLog(), Property::EditText, "");
        QTest::keyClicks(log, QStringLiteral("typed"));
        QTest::keyClick(log, Qt::Key_Return);
        p.AppendEditText(ui::ReceiveLog(), "01 ");
        QCOMPARE(LogText(p), std::string("typed\r\n01 "));
    }

    // Received bytes come one append each, thousands a second: the widget sees them once
    // per turn of the event loop, a reader sees them at once, and a full log costs nothing.
    void receiveLogTakesAppendsWithoutWidgetWork() {
        QtRun run;
        QtPlatform& p = run.p();
        auto* log = qobject_cast<QPlainTextEdit*>(p.widget(ui::ReceiveLog()));
        int changes = 0;
        QObject::connect(log->document(), &QTextDocument::contentsChange, log, [&changes] { ++changes; });

        for (int i = 0; i < 300; ++i) p.AppendEditText(ui::ReceiveLog(), "7F ");
        QCOMPARE(changes, 0);
        QCOMPARE(LogText(p).size(), std::size_t(900));
        WaitShown(log);
        QCOMPARE(changes, 1);
        QCOMPARE(log->toPlainText().size(), 900);

        // The user's selection survives appends, and the view still follows the end.
        p.AppendEditText(ui::ReceiveLog(), std::string(3000, 'A') + "\r\n");
        WaitShown(log);
        QTextCursor selection(log->document());
        selection.setPosition(3);
        selection.setPosition(8, QTextCursor::KeepAnchor);
        log->setTextCursor(selection);
        for (int i = 0; i < 200; ++i) p.AppendEditText(ui::ReceiveLog(), "7F ");
        WaitShown(log);
        QCOMPARE(log->textCursor().selectedText(), QStringLiteral("7F 7F"));
        QCOMPARE(log->verticalScrollBar()->value(), log->verticalScrollBar()->maximum());

        // Typing goes where the user types, after the appends that came before it.
        log->moveCursor(QTextCursor::End);
        p.AppendEditText(ui::ReceiveLog(), "01 ");
        QTest::keyClicks(log, QStringLiteral("x"));
        QVERIFY(LogText(p).substr(LogText(p).size() - 4) == "01 x");

        // Full: appends change nothing, not even the caret or the scroll position.
        p.AppendEditText(ui::ReceiveLog(), std::string(20000, 'B'));
        QCOMPARE(LogText(p).size(), std::size_t(20000));
        WaitShown(log);
        log->setTextCursor(selection);
        log->verticalScrollBar()->setValue(0);
        changes = 0;
        for (int i = 0; i < 1000; ++i) p.AppendEditText(ui::ReceiveLog(), "7F ");
        QCOMPARE(qobject_cast<platform::qt::LogEdit*>(log)->pendingBytes(), std::size_t(0));
        QTest::qWait(50);
        QCOMPARE(changes, 0);
        QCOMPARE(log->textCursor().selectedText(), QStringLiteral("7F 7F"));
        QCOMPARE(log->verticalScrollBar()->value(), 0);
        QCOMPARE(LogText(p).size(), std::size_t(20000));

        // Emptying drops what was still waiting.
        platform::SetText(p, ui::ReceiveLog(), Property::EditText, "");
        p.AppendEditText(ui::ReceiveLog(), "01 ");
        platform::SetText(p, ui::ReceiveLog(), Property::EditText, "");
        WaitShown(log);
        QCOMPARE(LogText(p), std::string());
        QCOMPARE(log->toPlainText(), QString());
    }

    // Commands move the bar between frames with no pause between skipped rows: a repaint
    // there and then would be paid for by the pacing. The event loop paints it later.
    void progressBarIsPaintedByTheEventLoop() {
        QtRun run;
        QtPlatform& p = run.p();
        auto* bar = qobject_cast<QProgressBar*>(p.widget(ui::ProgressBar()));
        platform::SetInt(p, ui::Tabs(), Property::TabCurrentPage, 0);
        QTest::qWait(50);
        QVERIFY(bar->isVisible());
        PaintCounter paints(bar);
        for (int position : {2, 4, 7, 9, 12, 100, 0, 50}) {
            platform::SetInt(p, ui::ProgressBar(), Property::ProgressPosition, position);
            QCOMPARE(paints.count, 0);
        }
        QCOMPARE(bar->value(), 50);
        QTRY_VERIFY(paints.count > 0);
    }

    // The fields keep their defined widths; an opened list shows every item whole, in
    // whatever font the desktop gives (here one large enough that the fields cut items).
    void openedChoiceListShowsItemsWhole() {
        QtRun run;
        QtPlatform& p = run.p();
        platform::SetInt(p, ui::Tabs(), Property::TabCurrentPage, 1);
        for (platform::ControlId id : {ui::StateChoice(ui::RowOf(2, 1)), ui::CircuitChoice(ui::RowOf(2, 1))}) {
            auto* box = qobject_cast<QComboBox*>(p.widget(id));
            QFont large = box->font();
            large.setPixelSize(22);
            box->setFont(large);
            box->view()->setFont(large);
            const int fieldWidth = box->width();
            box->showPopup();
            QTRY_VERIFY(box->view()->isVisible());
            QCOMPARE(box->width(), fieldWidth);
            // What an item needs as the list draws it (text, margins, the check column).
            const int needed = box->view()->sizeHintForColumn(0);
            QVERIFY2(needed > fieldWidth, qPrintable(QString::number(needed)));
            const int shown = box->view()->viewport()->width();
            QVERIFY2(shown >= needed, qPrintable(QStringLiteral("%1 < %2").arg(shown).arg(needed)));
            box->hidePopup();
        }
        QCOMPARE(p.widget(ui::StateChoice(ui::RowOf(2, 1)))->width(), 38);
        QCOMPARE(p.widget(ui::CircuitChoice(ui::RowOf(2, 1)))->width(), 55);
    }

    // The fields keep their defined widths (55 and 38 pixels), and the room the style
    // leaves for the text holds each item of each row choice whole, beside an arrow.
    void rowChoicesShowEveryItemWhole() {
        QtRun run;
        QtPlatform& p = run.p();
        auto* tabs = qobject_cast<QTabWidget*>(p.widget(ui::Tabs()));
        for (int page = 0; page < ui::kAreas; ++page) {
            platform::SetInt(p, ui::Tabs(), Property::TabCurrentPage, page);
            QTRY_VERIFY(!tabs->widget(page)->findChildren<QComboBox*>().isEmpty());
        }
        int checked = 0;
        auto check = [&](platform::ControlId id, int width) {
            auto* box = qobject_cast<QComboBox*>(p.widget(id));
            QVERIFY(box && box->count() > 0);
            QCOMPARE(box->width(), width);
            QString longest;
            int advance = 0;
            for (int i = 0; i < box->count(); ++i) {
                const int a = box->fontMetrics().horizontalAdvance(box->itemText(i));
                if (a > advance) advance = a, longest = box->itemText(i);
            }
            const QStyleOptionComboBox opt = ComboOption(box);
            const QStyle* style = box->style();
            const QRect field = style->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
            const QRect arrow = style->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, box);
            QVERIFY2(advance <= field.width() && box->rect().contains(field),
                     qPrintable(QStringLiteral("%1: \"%2\" needs %3 px, has %4")
                                    .arg(id)
                                    .arg(longest)
                                    .arg(advance)
                                    .arg(field.width())));
            QVERIFY(arrow.width() >= 7 && !arrow.intersects(field) && box->rect().contains(arrow.center()));
            ++checked;
        };
        for (int row = 1; row <= ui::kRows; ++row) {
            check(ui::CircuitChoice(row), 55);
            if (row <= ui::kStateRows) check(ui::StateChoice(row), 38);
        }
        QCOMPARE(checked, ui::kRows + ui::kStateRows);
    }

    // The rows of a learning page are built when the page is first shown. Until then they
    // answer every read and write exactly as built rows do.
    void rowsOfAnUnseenPageBehaveAsBuiltRows() {
        QtRun run;
        QtPlatform& p = run.p();
        auto* tabs = qobject_cast<QTabWidget*>(p.widget(ui::Tabs()));
        for (int page = 0; page < 7; ++page)
            QVERIFY2(tabs->widget(page)->findChildren<QLineEdit*>().isEmpty(), qPrintable(QString::number(page)));

        platform::SetInt(p, ui::Tabs(), Property::TabCurrentPage, 0);  // area 1 is built, area 3 is not
        QTRY_COMPARE(tabs->widget(0)->findChildren<QLineEdit*>().size(), 41);
        const int built = ui::RowOf(1, 1);
        const int lazy = ui::RowOf(3, 1);
        QVERIFY(tabs->widget(2)->findChildren<QComboBox*>().isEmpty());

        // Each step is done on both rows; then everything readable is compared.
        struct Step {
            const char* name;
            std::function<void(int row)> apply;
        };
        const std::string chinese = Gbk(QStringLiteral("中文 ab"));
        const std::vector<Step> steps = {
            {"initial", [](int) {}},
            {"code", [&](int row) { platform::SetText(p, ui::CodeBox(row), Property::EditText, "12 ab"); }},
            {"code chinese", [&](int row) { platform::SetText(p, ui::CodeBox(row), Property::EditText, chinese); }},
            {"code line break", [&](int row) { platform::SetText(p, ui::CodeBox(row), Property::EditText, "1\r\n2"); }},
            {"code too long",
             [&](int row) { platform::SetText(p, ui::CodeBox(row), Property::EditText, std::string(40000, 'A')); }},
            {"code append",
             [&](int row) {
                 platform::SetText(p, ui::CodeBox(row), Property::EditText, "AB");
                 p.AppendEditText(ui::CodeBox(row), "CD");
             }},
            {"circuit 7", [&](int row) { platform::SetInt(p, ui::CircuitChoice(row), Property::ComboSelection, 7); }},
            {"circuit past the end",
             [&](int row) { platform::SetInt(p, ui::CircuitChoice(row), Property::ComboSelection, 400); }},
            {"circuit -1", [&](int row) { platform::SetInt(p, ui::CircuitChoice(row), Property::ComboSelection, -1); }},
            {"state -5", [&](int row) { platform::SetInt(p, ui::StateChoice(row), Property::ComboSelection, -5); }},
            {"state 4", [&](int row) { platform::SetInt(p, ui::StateChoice(row), Property::ComboSelection, 4); }},
            {"state refilled",
             [&](int row) {
                 p.AddComboItem(ui::StateChoice(row), "X");
                 platform::SetInt(p, ui::StateChoice(row), Property::ComboSelection, 9);
             }},
            {"circuit cleared",
             [&](int row) {
                 p.ClearComboItems(ui::CircuitChoice(row));
                 p.AddComboItem(ui::CircuitChoice(row), "Y");
             }},
            {"disabled", [&](int row) { platform::SetInt(p, ui::CodeBox(row), Property::Disabled, 1); }},
        };
        auto state = [&](int row) {
            std::string out = platform::GetText(p, ui::CodeBox(row), Property::EditText);
            for (platform::ControlId id : {ui::CircuitChoice(row), ui::StateChoice(row)}) {
                out += "|" + std::to_string(platform::GetInt(p, id, Property::ComboSelection));
                out += "|" + platform::GetText(p, id, Property::ComboText);
            }
            return out + "|" + std::to_string(platform::GetInt(p, ui::CodeBox(row), Property::Disabled));
        };
        for (const Step& step : steps) {
            step.apply(built);
            step.apply(lazy);
            QVERIFY2(state(built) == state(lazy), step.name);
        }
        QVERIFY(tabs->widget(2)->findChildren<QComboBox*>().isEmpty());

        // Shown at last, the page's widgets hold those values.
        platform::SetInt(p, ui::Tabs(), Property::TabCurrentPage, 2);
        QTRY_COMPARE(tabs->widget(2)->findChildren<QLineEdit*>().size(), 41);
        QCOMPARE(state(lazy), state(built));
        auto* code = tabs->widget(2)->findChildren<QLineEdit*>().first();
        QVERIFY(code->isVisible());
        // In the focus chain the rows stand in their order, before the page's buttons.
        QCOMPARE(p.widget(ui::CircuitChoice(lazy))->nextInFocusChain(), p.widget(ui::StateChoice(lazy)));
        QCOMPARE(p.widget(ui::CodeBox(lazy))->nextInFocusChain(), p.widget(ui::CircuitChoice(lazy + 1)));
        QCOMPARE(p.widget(ui::EraseButton(3))->previousInFocusChain(), p.widget(ui::CodeBox(ui::RowOf(3, 41))));
        const std::pair<platform::ControlId, platform::ControlId> twins[] = {
            {ui::CodeBox(lazy), ui::CodeBox(built)},
            {ui::CircuitChoice(lazy), ui::CircuitChoice(built)},
            {ui::StateChoice(lazy), ui::StateChoice(built)}};
        for (const auto& [id, twin] : twins) {
            QCOMPARE(p.widget(id)->isEnabled(), p.widget(twin)->isEnabled());
            QCOMPARE(p.widget(id)->geometry().size(), p.widget(twin)->geometry().size());
            if (auto* box = qobject_cast<QComboBox*>(p.widget(id))) {
                QCOMPARE(box->count(), qobject_cast<QComboBox*>(p.widget(twin))->count());
                QCOMPARE(box->currentIndex(), qobject_cast<QComboBox*>(p.widget(twin))->currentIndex());
            }
        }
    }

    void closingTheReportKindListRunsItsHandlerWithThePick() {
        QtRun run;
        QtPlatform& p = run.p();
        const platform::ControlId channel = ui::ReportChannelChoice();
        auto* channelBox = qobject_cast<QComboBox*>(p.widget(channel));
        QCOMPARE(channelBox->count(), 0);

        // Closing the report-kind list, picked or not, runs its handler with the pick in place.
        const platform::ControlId kind = ui::ReportKindChoice();
        auto* kindBox = qobject_cast<QComboBox*>(p.widget(kind));
        kindBox->showPopup();
        QTRY_VERIFY(kindBox->view()->isVisible());
        kindBox->hidePopup();
        QTRY_COMPARE(run.count(EventKind::ComboListClosed, kind), 1);
        QCOMPARE(channelBox->count(), 65);  // switch channels
        QCOMPARE(qobject_cast<QComboBox*>(p.widget(ui::ReportStateChoice()))->count(), 2);

        kindBox->showPopup();
        QTRY_VERIFY(kindBox->view()->isVisible());
        kindBox->view()->setCurrentIndex(kindBox->model()->index(2, 0));
        QTest::keyClick(kindBox->view(), Qt::Key_Return);
        QTRY_COMPARE(run.count(EventKind::ComboListClosed, kind), 2);
        QCOMPARE(kindBox->currentIndex(), 2);
        QCOMPARE(channelBox->count(), 2);  // the scene lists: the handler saw the new kind
        QCOMPARE(channelBox->currentIndex(), 1);
        QCOMPARE(qobject_cast<QComboBox*>(p.widget(ui::ReportStateChoice()))->count(), 32);

        // Changing the kind without the list: no event.
        platform::SetInt(p, kind, Property::ComboSelection, 0);
        QTest::qWait(50);
        QCOMPARE(run.count(EventKind::ComboListClosed, kind), 2);
    }

    void windowAndBarProperties() {
        QtRun run;
        QtPlatform& p = run.p();
        QWidget* w = p.window();
        const QPoint where = w->pos();
        platform::SetInt(p, ui::MainWindowId(), Property::WindowTopmost, 1);
        QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(w->isVisible());
        QCOMPARE(w->pos(), where);
        QCOMPARE(platform::GetInt(p, ui::MainWindowId(), Property::WindowTopmost), 1);
        platform::SetInt(p, ui::MainWindowId(), Property::WindowTopmost, 0);
        QVERIFY(!(w->windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(w->isVisible());

        // Qt's "[*]" placeholder must not eat part of a path.
        platform::SetText(p, ui::MainWindowId(), Property::WindowTitle, "T /a[*]b");
        QCOMPARE(platform::GetText(p, ui::MainWindowId(), Property::WindowTitle), std::string("T /a[*]b"));

        auto* bar = qobject_cast<QProgressBar*>(p.widget(ui::ProgressBar()));
        platform::SetInt(p, ui::ProgressBar(), Property::ProgressPosition, 73);
        QCOMPARE(bar->value(), 73);
        platform::SetInt(p, ui::ProgressBar(), Property::ProgressPosition, 140);
        QCOMPARE(platform::GetInt(p, ui::ProgressBar(), Property::ProgressPosition), 100);
    }
};

QTEST_MAIN(WidgetsTest)
#include "widgets_test.moc"
