// Message boxes and the file dialog, answered from the test as a user would.
#include <QAbstractButton>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMessageBox>
#include <QStyle>
#include <QTest>

#include <string>

#include "tests/support/dialog_user.h"
#include "tests/support/qt_harness.h"
#include "ui/definition.h"

using platform::EventKind;
using platform::MessageButtons;
using platform::Property;
using platform::qt::QtPlatform;
using qttest::Confirm;
using qttest::ConfirmButton;
using qttest::Gbk;
using qttest::QtRun;
using qttest::TypeName;
using qttest::WhenModal;

namespace {

// Writes a one-line section header into the file, creating or truncating it, so the dialogs find a
// real file at this path. A failed open makes QVERIFY return from this helper and mark the test
// failed; the caller still goes on.
void Touch(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[x]\r\n");
}

}  // namespace

// Each test builds its own QtRun. A handler is registered with WhenModal before the call that
// opens a box or dialog, because that call runs its own modal loop and returns only after the
// handler has closed the window.
class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    // How a box looks; which answer each way of closing it gives is a rule of both
    // platforms, held in the contract tests.
    void messageBoxShowsItsTextPlainWithoutIcon() {
        QtRun run;
        QtPlatform& p = run.p();

        QString caption, text;
        bool iconless = false;
        int buttons = 0;
        // The handler reads what the box shows, then closes it with Escape. The answer is not
        // checked here; only the looks are.
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            caption = box->windowTitle();
            text = box->text();
            iconless = box->icon() == QMessageBox::NoIcon;
            buttons = static_cast<int>(box->buttons().size());
            QTest::keyClick(box, Qt::Key_Escape);
        });
        // The text goes in as GBK bytes with an empty caption. The box must decode the text and
        // fall back to the default caption checked below.
        p.ShowMessageBox(Gbk(QStringLiteral("确认擦除区块1")), MessageButtons::OkCancel, "");
        QCOMPARE(caption, QStringLiteral("信息："));
        QCOMPARE(text, QStringLiteral("确认擦除区块1"));
        QVERIFY(iconless);
        QCOMPARE(buttons, 2);

        // A caption that is given is shown; CR LF breaks become line breaks; an OK box has
        // only its OK button.
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            caption = box->windowTitle();
            text = box->text();
            buttons = static_cast<int>(box->buttons().size());
            QTest::keyClick(box, Qt::Key_Return);
        });
        // Return presses the default button of a box that has only OK, so the answer must be
        // kAnswerOk.
        QCOMPARE(p.ShowMessageBox("A\r\nB", MessageButtons::Ok, "Title"), platform::kAnswerOk);
        QCOMPARE(caption, QStringLiteral("Title"));
        QCOMPARE(text, QStringLiteral("A\nB"));
        QCOMPARE(buttons, 1);
    }

    // A short text makes a narrow box; its title bar must still hold the caption, in the
    // title font, beside an icon, the close button, one more button and some padding.
    void shortBoxIsWideEnoughForItsCaption() {
        QtRun run;
        QtPlatform& p = run.p();
        const QFontMetrics title(QFontDatabase::systemFont(QFontDatabase::TitleFont));
        // The empty caption is tried too, because the default caption that replaces it must also
        // fit.
        for (const QString& caption : {QString(), QStringLiteral("完成擦除")}) {
            int width = 0, needed = 0;
            QString shown;
            WhenModal<QMessageBox>([&](QMessageBox* box) {
                shown = box->windowTitle();
                const int bar = box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box);
                // The needed width is the caption's advance, plus three title-bar heights (icon,
                // close button, one more button), plus the font height as padding. For example, a
                // 60 px caption with a 30 px bar and a 16 px font needs 60 + 90 + 16 = 166 px.
                needed = title.horizontalAdvance(shown) + 3 * bar + title.height();
                width = box->width();
                QTest::keyClick(box, Qt::Key_Return);
            });
            p.ShowMessageBox(Gbk(QStringLiteral("区块1完成擦除")), MessageButtons::Ok, Gbk(caption));
            // Even an empty caption must come out as some visible title.
            QVERIFY(!shown.isEmpty());
            QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1: %2 < %3").arg(shown).arg(width).arg(needed)));
        }
    }

    void openDialogTakesOnlyAnExistingFile() {
        QtRun run;
        QtPlatform& p = run.p();
        const platform::ControlId dlg = ui::FileDialog();
        const QString existing = run.path(QStringLiteral("学习.zxqlb"));
        Touch(existing);
        // Kind 0 must give an open dialog, checked through acceptMode below.
        platform::SetInt(p, dlg, Property::DialogKind, 0);

        QStringList filters;
        bool openMode = false, refusedButton = false, warned = false, staysOpen = false;
        WhenModal<QFileDialog>([&](QFileDialog* d) {
            filters = d->nameFilters();
            openMode = d->acceptMode() == QFileDialog::AcceptOpen;
            TypeName(d, run.path(QStringLiteral("missing.zxqlb")));
            // ConfirmButton is tested for null before isEnabled is called, so a dialog without the
            // button fails the check instead of crashing.
            refusedButton = ConfirmButton(d) && !ConfirmButton(d)->isEnabled();
            // Enter in the name field: Qt tells the user the file is not there.
            WhenModal<QMessageBox>([&](QMessageBox* warning) {
                warned = true;
                warning->accept();
            });
            if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                QTest::keyClick(name, Qt::Key_Return);
            // The dialog is read as still visible after the warning, and is then rejected, so
            // ShowFileDialog returns 0.
            staysOpen = d->isVisible();
            d->reject();
        });
        QCOMPARE(p.ShowFileDialog(dlg), 0);
        QVERIFY(openMode);
        QVERIFY(refusedButton);
        QVERIFY(warned);
        QVERIFY(staysOpen);
        QCOMPARE(filters, QStringList{QStringLiteral("配置文件(*.zxqlb)")});
        // A rejected dialog leaves the stored file name empty.
        QCOMPARE(platform::GetText(p, dlg, Property::DialogFileName), std::string());

        WhenModal<QFileDialog>([&](QFileDialog* d) {
            TypeName(d, existing);
            Confirm(d);
        });
        QCOMPARE(p.ShowFileDialog(dlg), 1);
        // Non-ASCII names arrive as GBK.
        QCOMPARE(platform::GetText(p, dlg, Property::DialogFileName), run.dir() + Gbk(QStringLiteral("/学习.zxqlb")));
    }

    void saveDialogAddsTheExtensionAndProposesTheLastFile() {
        QtRun run;
        QtPlatform& p = run.p();
        const platform::ControlId dlg = ui::FileDialog();
        // Kind 1 gives a save dialog. The default extension is given with its leading dot.
        platform::SetInt(p, dlg, Property::DialogKind, 1);
        platform::SetText(p, dlg, Property::DialogDefaultExtension, ".zxqlb");

        bool saveMode = false;
        WhenModal<QFileDialog>([&](QFileDialog* d) {
            saveMode = d->acceptMode() == QFileDialog::AcceptSave;
            // The name is typed without an extension, and the result is expected to end in
            // ".zxqlb".
            TypeName(d, run.path(QStringLiteral("neu")));
            Confirm(d);
        });
        QCOMPARE(p.ShowFileDialog(dlg), 1);
        QVERIFY(saveMode);
        const std::string saved = run.dir() + "/neu.zxqlb";
        QCOMPARE(platform::GetText(p, dlg, Property::DialogFileName), saved);

        // The next dialog, of either kind, proposes it; cancelling changes nothing.
        platform::SetInt(p, dlg, Property::DialogKind, 0);
        QString proposed;
        WhenModal<QFileDialog>([&](QFileDialog* d) {
            // The value(0) call gives an empty string if nothing is selected, so the comparison
            // fails instead of reading past the list.
            proposed = d->selectedFiles().value(0);
            d->reject();
        });
        QCOMPARE(p.ShowFileDialog(dlg), 0);
        QCOMPARE(proposed, QString::fromStdString(saved));
        QCOMPARE(platform::GetText(p, dlg, Property::DialogFileName), saved);

        // Saving over an existing file asks first.
        platform::SetInt(p, dlg, Property::DialogKind, 1);
        const QString existing = run.path(QStringLiteral("old.zxqlb"));
        Touch(existing);
        bool asked = false;
        WhenModal<QFileDialog>([&](QFileDialog* d) {
            // Qt's overwrite question is answered Yes; without this handler the dialog would wait
            // for a user.
            WhenModal<QMessageBox>([&](QMessageBox* question) {
                asked = true;
                question->button(QMessageBox::Yes)->click();
            });
            TypeName(d, existing);
            Confirm(d);
        });
        QCOMPARE(p.ShowFileDialog(dlg), 1);
        QVERIFY(asked);
        QCOMPARE(platform::GetText(p, dlg, Property::DialogFileName), run.dir() + "/old.zxqlb");

        // A folder that does not exist is refused.
        bool refused = false;
        WhenModal<QFileDialog>([&](QFileDialog* d) {
            WhenModal<QMessageBox>([&](QMessageBox* warning) {
                refused = true;
                warning->accept();
            });
            TypeName(d, run.path(QStringLiteral("nowhere/x.zxqlb")));
            Confirm(d);
            // If the refused dialog is still open, it is rejected so the call returns 0 instead of
            // hanging.
            if (d->isVisible()) d->reject();
        });
        QCOMPARE(p.ShowFileDialog(dlg), 0);
        QVERIFY(refused);
    }
};

// QTEST_MAIN creates the application and runs each private slot as one test. The class is declared
// with Q_OBJECT in this .cpp, so its moc output is included here.
QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
