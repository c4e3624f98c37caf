// Opening and saving configuration files through the real file dialog, answered the way
// a user does: a folder chosen, a name typed, Return or Esc pressed.
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <string>

#include "session/window.h"
#include "tests/support/qt_harness.h"
#include "ui/definition.h"

using platform::Property;
using qttest::Gbk;
using qttest::QtRun;

namespace {

// Builds the log a load or save writes: one CR LF wrapped line for each of 10% to 90% in steps of
// 10, then "100%  完成". For example, for 保存 the first line is "\r\n保存10%\r\n".
QString ProgressLines(const QString& verb) {
    QString lines;
    for (int percent = 10; percent <= 90; percent += 10)
        lines += QStringLiteral("\r\n") + verb + QString::number(percent) + QStringLiteral("%\r\n");
    return lines + QStringLiteral("\r\n") + verb + QStringLiteral("100%  完成\r\n");
}

template <typename W>
W* Widget(QtRun& run, platform::ControlId id) {
    // Returns null when the control is not a W.
    return qobject_cast<W*>(run.p().widget(id));
}

// Finds the dialog's file-name box through the object name of its child.
QLineEdit* FileNameEdit(QFileDialog* dialog) { return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

// Replaces what the file-name box holds by `name`, typed.
void TypeFileName(QFileDialog* dialog, const QString& name) {
    QLineEdit* edit = FileNameEdit(dialog);
    // Select-all then Backspace clears the box the way a keyboard does, before the name is typed
    // key by key.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, name);
    // The completer may offer a name of the folder; Return must go to the dialog.
    if (QCompleter* c = edit->completer(); c && c->popup()->isVisible()) QTest::keyClick(c->popup(), Qt::Key_Escape);
}

// Runs `answer` on the file dialog that the click on `button` opens.
void ClickAndAnswerDialog(QtRun& run, const QString& buttonName, std::function<void(QFileDialog*)> answer) {
    bool shown = false;
    // The handler is set up before the click, because the dialog is modal and the click does not
    // return until it closes.
    qttest::WhenModal<QFileDialog>([&](QFileDialog* d) {
        shown = true;
        answer(d);
        // A failed check inside `answer` must not leave the test waiting for a user.
        const bool leftOpen = d->isVisible();
        if (leftOpen) d->reject();
        QVERIFY2(!leftOpen, "the file dialog was left open");
    });
    QTest::mouseClick(Widget<QPushButton>(run, ui::Find(Gbk(buttonName))), Qt::LeftButton);
    // Fails when the click opened no file dialog at all, since the handler never ran.
    QVERIFY2(shown, "no file dialog");
}

// In the program folder, a name typed and Return: what a user does in the save dialog.
void SaveAs(QtRun& run, const QString& name) {
    // Checks it is a save dialog, moves it to the test folder, and confirms the typed name with
    // Return.
    ClickAndAnswerDialog(run, QStringLiteral("按钮004"), [&](QFileDialog* d) {
        QCOMPARE(d->acceptMode(), QFileDialog::AcceptSave);
        d->setDirectory(QString::fromStdString(run.dir()));
        TypeFileName(d, name);
        QTest::keyClick(FileNameEdit(d), Qt::Key_Return);
    });
}

// The title as the program sets it, in the program's text encoding, for comparison with
// titlePrefix plus the file path.
std::string Title(QtRun& run) { return platform::GetText(run.p(), ui::MainWindowId(), Property::WindowTitle); }
// As text, so that a failed comparison shows it.
QString Log(QtRun& run) { return qttest::FromGbk(platform::GetText(run.p(), ui::ReceiveLog(), Property::EditText)); }

// A few rows of every kind, as a user leaves them: typed codes (upper-cased as typed), a
// Chinese text set by the program, circuits and states, the two state rows of area 6
// whose keys live in area 5's section, and the scene area.
void FillRows(QtRun& run) {
    // Typed in lower case, the code is saved as "12 AB 34".
    QTest::keyClicks(Widget<QLineEdit>(run, ui::CodeBox(1)), QStringLiteral("12 ab 34"));
    // Circuit index 12 is saved as 回路1=12.
    Widget<QComboBox>(run, ui::CircuitChoice(1))->setCurrentIndex(12);
    Widget<QComboBox>(run, ui::StateChoice(1))->setCurrentIndex(0);
    platform::SetText(run.p(), ui::CodeBox(42), Property::EditText, Gbk(QStringLiteral("客厅 灯")));
    // Index 64 is saved as 回路42=64 and shown again as 第64路.
    Widget<QComboBox>(run, ui::CircuitChoice(42))->setCurrentIndex(64);
    // State index 4 comes back with the text 场景.
    Widget<QComboBox>(run, ui::StateChoice(42))->setCurrentIndex(4);
    QTest::keyClicks(Widget<QLineEdit>(run, ui::CodeBox(206)), QStringLiteral("ff00"));
    // States 206 and 207 belong to area 6, yet the file lists them in area 5's section, before the
    // [区块6状态] header.
    Widget<QComboBox>(run, ui::StateChoice(206))->setCurrentIndex(2);
    Widget<QComboBox>(run, ui::StateChoice(207))->setCurrentIndex(0);
    // Saved as 32, this circuit's text is 31号 when the file is opened again.
    Widget<QComboBox>(run, ui::CircuitChoice(247))->setCurrentIndex(32);
    QTest::keyClicks(Widget<QLineEdit>(run, ui::CodeBox(287)), QStringLiteral("a5"));
}

}  // namespace

class ConfigIntegrationTest : public QObject {
    Q_OBJECT
private slots:
    // Saves under a new name, checks the file's bytes, changes rows on screen, then opens the file
    // again and expects the saved rows back.
    void savedUnderANewNameAndOpenedAgain() {
        QtRun run;
        FillRows(run);
        SaveAs(run, QStringLiteral("learning"));
        // A failed save leaves no file to check, so the test stops here.
        if (QTest::currentTestFailed()) return;

        const QString file = run.path(QStringLiteral("learning.zxqlb"));
        QVERIFY(QFileInfo::exists(file));
        // The extension is added to the typed name, and no file without it is created.
        QVERIFY(!QFileInfo::exists(run.path(QStringLiteral("learning"))));
        QCOMPARE(Title(run), run.session().titlePrefix + Gbk(file));
        QCOMPARE(run.p().window()->windowTitle(), QStringLiteral("QLB控制中心配置程序_V1.3   ") + file);
        QCOMPARE(Log(run), ProgressLines(QStringLiteral("保存")));

        const std::string bytes = qttest::FileBytes(file);
        const auto has = [&](const QString& lines) { return bytes.find(Gbk(lines)) != std::string::npos; };
        // rfind at position 0 tests that the file starts with this section.
        QVERIFY(bytes.rfind(Gbk(QStringLiteral("[区块指令1]\r\n数据1=12 AB 34\r\n数据2=\r\n")), 0) == 0);
        QVERIFY(has(QStringLiteral("\r\n数据41=\r\n[区块指令2]\r\n数据42=客厅 灯\r\n数据43=\r\n")));
        QVERIFY(has(QStringLiteral("\r\n数据206=FF00\r\n")));
        QVERIFY(has(QStringLiteral("\r\n[区块1回路]\r\n回路1=12\r\n回路2=0\r\n")));
        QVERIFY(has(QStringLiteral("\r\n[区块2回路]\r\n回路42=64\r\n")));
        QVERIFY(has(QStringLiteral("\r\n[区块7回路]\r\n回路247=32\r\n")));
        QVERIFY(has(QStringLiteral("\r\n[区块1状态]\r\n状态1=0\r\n状态2=1\r\n")));
        QVERIFY(has(QStringLiteral("\r\n状态42=4\r\n")));
        QVERIFY(has(QStringLiteral("\r\n状态205=1\r\n状态206=2\r\n状态207=0\r\n[区块6状态]\r\n状态208=1\r\n")));
        QVERIFY(has(QStringLiteral("\r\n数据287=A5\r\n[区块1回路]\r\n")));
        // Untouched states are saved as 1, as state 2 shows, and the file ends with the last two
        // such lines.
        const std::string end = Gbk(QStringLiteral("状态245=1\r\n状态246=1\r\n"));
        QCOMPARE(bytes.substr(bytes.size() - end.size()), end);
        int sections = 0, keys = 0;
        // Each non-empty line starting with "[" counts as a section, and every other line counts
        // as a key.
        for (const QString& line : qttest::FromGbk(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            (line.startsWith(u'[') ? sections : keys) += 1;
        QCOMPARE(sections, 20);
        QCOMPARE(keys, 820);

        // Changed on screen, then the file opened again: the rows come back as saved.
        QLineEdit* code1 = Widget<QLineEdit>(run, ui::CodeBox(1));
        code1->selectAll();
        QTest::keyClicks(code1, QStringLiteral("99"));
        Widget<QComboBox>(run, ui::CircuitChoice(42))->setCurrentIndex(0);
        Widget<QComboBox>(run, ui::StateChoice(206))->setCurrentIndex(1);
        platform::SetText(run.p(), ui::CodeBox(287), Property::EditText, "");
        // Row 5's circuit was never set before saving, so opening the file must reset this 3 to 0.
        Widget<QComboBox>(run, ui::CircuitChoice(5))->setCurrentIndex(3);

        ClickAndAnswerDialog(run, QStringLiteral("按钮003"), [&](QFileDialog* d) {
            QCOMPARE(d->acceptMode(), QFileDialog::AcceptOpen);
            // The last file confirmed is proposed.
            QCOMPARE(QDir(d->directory()).canonicalPath(), QDir(QString::fromStdString(run.dir())).canonicalPath());
            QCOMPARE(FileNameEdit(d)->text(), QStringLiteral("learning.zxqlb"));
            QTest::keyClick(FileNameEdit(d), Qt::Key_Return);
        });
        if (QTest::currentTestFailed()) return;
        QCOMPARE(code1->text(), QStringLiteral("12 AB 34"));
        QCOMPARE(Widget<QLineEdit>(run, ui::CodeBox(42))->text(), QStringLiteral("客厅 灯"));
        QCOMPARE(Widget<QComboBox>(run, ui::CircuitChoice(42))->currentText(), QStringLiteral("第64路"));
        QCOMPARE(Widget<QComboBox>(run, ui::StateChoice(42))->currentText(), QStringLiteral("场景"));
        QCOMPARE(Widget<QComboBox>(run, ui::StateChoice(206))->currentIndex(), 2);
        QCOMPARE(Widget<QComboBox>(run, ui::StateChoice(207))->currentIndex(), 0);
        QCOMPARE(Widget<QComboBox>(run, ui::CircuitChoice(5))->currentIndex(), 0);
        QCOMPARE(Widget<QComboBox>(run, ui::CircuitChoice(247))->currentText(), QStringLiteral("31号"));
        QCOMPARE(Widget<QLineEdit>(run, ui::CodeBox(287))->text(), QStringLiteral("A5"));
        QCOMPARE(Title(run), run.session().titlePrefix + Gbk(file));
        // Opening appends its own progress lines after the save's, without clearing the log.
        QCOMPARE(Log(run), ProgressLines(QStringLiteral("保存")) + ProgressLines(QStringLiteral("载入")));
    }

    // Saves a file, then cancels a save under another name and an open of the saved file, and
    // expects file, title, log and screen unchanged.
    void cancellingEitherDialogChangesNothing() {
        QtRun run;
        FillRows(run);
        SaveAs(run, QStringLiteral("kept"));
        if (QTest::currentTestFailed()) return;
        const QString file = run.path(QStringLiteral("kept.zxqlb"));
        const std::string saved = qttest::FileBytes(file);
        QVERIFY(!saved.empty());
        const std::string title = Title(run);
        const QString log = Log(run);

        QLineEdit* code2 = Widget<QLineEdit>(run, ui::CodeBox(2));
        QTest::keyClicks(code2, QStringLiteral("77"));
        ClickAndAnswerDialog(run, QStringLiteral("按钮004"), [&](QFileDialog* d) {
            TypeFileName(d, QStringLiteral("other"));
            // Escape after typing a name must still write nothing, under either name.
            QTest::keyClick(d, Qt::Key_Escape);
        });
        ClickAndAnswerDialog(run, QStringLiteral("按钮003"), [&](QFileDialog* d) {
            QCOMPARE(FileNameEdit(d)->text(), QStringLiteral("kept.zxqlb"));
            QTest::keyClick(d, Qt::Key_Escape);
        });
        if (QTest::currentTestFailed()) return;
        QVERIFY(qttest::FileBytes(file) == saved);
        QVERIFY(!QFileInfo::exists(run.path(QStringLiteral("other.zxqlb"))));
        QVERIFY(!QFileInfo::exists(run.path(QStringLiteral("other"))));
        QCOMPARE(Title(run), title);
        QCOMPARE(Log(run), log);
        // The cancelled open did not reload the rows, so the unsaved 77 stays.
        QCOMPARE(code2->text(), QStringLiteral("77"));
    }

    // A save onto an existing file asks first. The file here also carries a section the program
    // does not write, which must survive the save.
    void overwritingAnExistingFileIsAskedFirst() {
        QtRun run;
        SaveAs(run, QStringLiteral("mine"));
        if (QTest::currentTestFailed()) return;
        const QString file = run.path(QStringLiteral("mine.zxqlb"));
        {
            // Something another program keeps in the same file.
            QFile f(file);
            QVERIFY(f.open(QIODevice::Append));
            f.write(Gbk(QStringLiteral("[备注]\r\n作者=张三\r\n")).c_str());
        }
        const std::string before = qttest::FileBytes(file);
        QTest::keyClicks(Widget<QLineEdit>(run, ui::CodeBox(3)), QStringLiteral("c0de"));
        const QString logBefore = Log(run);

        int questions = 0;
        bool stillOpenAfterNo = false;
        std::string fileAfterNo;
        // Asked twice: "no" keeps the dialog open and the file as it was, "yes" saves.
        const auto answerQuestion = [&](QMessageBox::StandardButton button) {
            // The button is captured by value because each question is set up before its own
            // Return.
            qttest::WhenModal<QMessageBox>([&, button](QMessageBox* box) {
                ++questions;
                QVERIFY2(box->text().contains(QStringLiteral("mine.zxqlb")), qPrintable(box->text()));
                QTest::mouseClick(box->button(button), Qt::LeftButton);
            });
        };
        ClickAndAnswerDialog(run, QStringLiteral("按钮004"), [&](QFileDialog* d) {
            TypeFileName(d, QStringLiteral("mine"));  // the extension is added before the question
            answerQuestion(QMessageBox::No);
            QTest::keyClick(FileNameEdit(d), Qt::Key_Return);
            // Waits until the first question has been answered before checking that the dialog
            // stayed open.
            QTRY_COMPARE(questions, 1);
            stillOpenAfterNo = d->isVisible();
            fileAfterNo = qttest::FileBytes(file);
            answerQuestion(QMessageBox::Yes);
            QTest::keyClick(FileNameEdit(d), Qt::Key_Return);
        });
        if (QTest::currentTestFailed()) return;
        QCOMPARE(questions, 2);
        QVERIFY(stillOpenAfterNo);
        QVERIFY(fileAfterNo == before);

        const std::string after = qttest::FileBytes(file);
        QVERIFY(after != before);
        QVERIFY(after.find(Gbk(QStringLiteral("\r\n数据3=C0DE\r\n"))) != std::string::npos);
        // Only the learning keys were replaced: the other section is where it was.
        const std::string other = Gbk(QStringLiteral("状态246=1\r\n[备注]\r\n作者=张三\r\n"));
        QCOMPARE(after.substr(after.size() - other.size()), other);
        // 数据3= was already in the file with an empty value, so adding C0DE grows the file by
        // exactly 4 bytes.
        QCOMPARE(after.size(), before.size() + 4);
        QCOMPARE(Title(run), run.session().titlePrefix + Gbk(file));
        // The save after the question logs one more run of progress lines, and the declined
        // attempt logs none.
        QCOMPARE(Log(run), logBefore + ProgressLines(QStringLiteral("保存")));
    }
};

QTEST_MAIN(ConfigIntegrationTest)
#include "config_integration_test.moc"
