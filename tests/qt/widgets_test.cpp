// The controls' own behaviour on the real widgets: code boxes, the receive log, choice
// lists, timers and the window properties.
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <string>

#include "tests/support/qt_harness.h"
#include "ui/definition.h"

using platform::EventKind;
using platform::Property;
using qttest::Gbk;
using qttest::QtRun;

namespace {

std::string LogText(QtPlatform& p) { return platform::GetText(p, ui::ReceiveLog(), Property::EditText); }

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

    void receiveLogKeepsItsByteLimitAndAppendsAtTheEnd() {
        QtRun run;
        QtPlatform& p = run.p();
        auto* log = qobject_cast<QPlainTextEdit*>(p.widget(ui::ReceiveLog()));
        QVERIFY(log);

        p.AppendEditText(ui::ReceiveLog(), "01 77 ");
        p.AppendEditText(ui::ReceiveLog(), "\r\n" + Gbk(QStringLiteral("面板地址为：01")) + "\r\n");
        QCOMPARE(LogText(p), "01 77 \r\n" + Gbk(QStringLiteral("面板地址为：01")) + "\r\n");

        // Wherever the caret stands, an append goes to the end.
        QTextCursor start = log->textCursor();
        start.movePosition(QTextCursor::Start);
        log->setTextCursor(start);
        p.AppendEditText(ui::ReceiveLog(), "FF ");
        QVERIFY(LogText(p).size() > 3 && LogText(p).substr(LogText(p).size() - 3) == "FF ");
        QCOMPARE(log->textCursor().position(), log->document()->characterCount() - 1);

        // 20000 bytes, a line break counting two and a Chinese character two.
        platform::SetText(p, ui::ReceiveLog(), Property::EditText, "");
        p.AppendEditText(ui::ReceiveLog(), std::string(19995, 'A') + "\r\n");  // 19997 bytes
        const std::string wide = Gbk(QStringLiteral("中文"));                  // 4 bytes
        p.AppendEditText(ui::ReceiveLog(), wide);                              // only the first character fits
        QCOMPARE(LogText(p).size(), std::size_t(19999));
        QCOMPARE(LogText(p).substr(19997), Gbk(QStringLiteral("中")));
        p.AppendEditText(ui::ReceiveLog(), wide);  // one byte left: no half character
        QCOMPARE(LogText(p).size(), std::size_t(19999));
        p.AppendEditText(ui::ReceiveLog(), "\r\nB");  // never half a line break either
        QCOMPARE(LogText(p).size(), std::size_t(19999));
        p.AppendEditText(ui::ReceiveLog(), "BC");
        QCOMPARE(LogText(p).size(), std::size_t(20000));
        QCOMPARE(LogText(p).back(), 'B');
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

    void choiceListsSelectAndRefillByTheirRules() {
        QtRun run;
        QtPlatform& p = run.p();
        const platform::ControlId channel = ui::ReportChannelChoice();
        auto* channelBox = qobject_cast<QComboBox*>(p.widget(channel));
        QCOMPARE(channelBox->count(), 0);
        QCOMPARE(platform::GetInt(p, channel, Property::ComboSelection), -1);

        // Adding items selects nothing, unlike a plain QComboBox.
        p.AddComboItem(channel, Gbk(QStringLiteral("禁用")));
        p.AddComboItem(channel, Gbk(QStringLiteral("第1路")));
        QCOMPARE(channelBox->count(), 2);
        QCOMPARE(platform::GetInt(p, channel, Property::ComboSelection), -1);
        QCOMPARE(platform::GetText(p, channel, Property::ComboText), std::string());
        platform::SetInt(p, channel, Property::ComboSelection, 9);
        QCOMPARE(platform::GetText(p, channel, Property::ComboText), Gbk(QStringLiteral("第1路")));
        p.ClearComboItems(channel);
        QCOMPARE(channelBox->count(), 0);
        QCOMPARE(platform::GetInt(p, channel, Property::ComboSelection), -1);

        // A row list that is refilled gets its own items; the other rows keep the shared ones.
        const platform::ControlId row = ui::CircuitChoice(5);
        platform::SetInt(p, row, Property::ComboSelection, 3);
        p.AddComboItem(row, "X");
        QCOMPARE(qobject_cast<QComboBox*>(p.widget(row))->count(), 66);
        QCOMPARE(platform::GetInt(p, row, Property::ComboSelection), 3);
        QCOMPARE(qobject_cast<QComboBox*>(p.widget(ui::CircuitChoice(6)))->count(), 65);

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

    void timersFollowTheIntervalRules() {
        QtRun run;
        QtPlatform& p = run.p();
        const platform::ControlId id = ui::HelpTimer();
        QTimer* timer = p.timer(id);
        QVERIFY(timer);
        QVERIFY(!timer->isActive());
        QCOMPARE(timer->timerType(), Qt::PreciseTimer);

        platform::SetInt(p, id, Property::TimerInterval, 1000);
        QVERIFY(timer->isActive());
        QTest::qWait(300);
        // The same period again keeps the phase: at least the 300 ms already gone stay gone.
        platform::SetInt(p, id, Property::TimerInterval, 1000);
        QVERIFY(timer->remainingTime() <= 701);
        // Another period starts afresh from now.
        platform::SetInt(p, id, Property::TimerInterval, 5000);
        QVERIFY(timer->remainingTime() > 4000);
        QCOMPARE(platform::GetInt(p, id, Property::TimerInterval), 5000);
        platform::SetInt(p, id, Property::TimerInterval, 0);
        QVERIFY(!timer->isActive());
        QCOMPARE(platform::GetInt(p, id, Property::TimerInterval), 0);

        // Ticks reach the wiring: the help timer's handler stops its timer.
        platform::SetInt(p, id, Property::TimerInterval, 10);
        QTRY_COMPARE(run.count(EventKind::TimerTick, id), 1);
        QCOMPARE(platform::GetInt(p, id, Property::TimerInterval), 0);
        QTest::qWait(50);
        QCOMPARE(run.count(EventKind::TimerTick, id), 1);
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

        // The hidden reply buffer has no widget but keeps its text.
        QVERIFY(!p.widget(ui::ReplyBuffer()));
        p.AppendEditText(ui::ReplyBuffer(), "01 ");
        p.AppendEditText(ui::ReplyBuffer(), "77 ");
        QCOMPARE(platform::GetText(p, ui::ReplyBuffer(), Property::EditText), std::string("01 77 "));

        // The port control clamps as the logic expects and reports its fixed settings.
        platform::SetInt(p, ui::SerialPort(), Property::PortNumber, -4);
        platform::SetInt(p, ui::SerialPort(), Property::PortBaudRate, -9600);
        QCOMPARE(platform::GetInt(p, ui::SerialPort(), Property::PortNumber), 1);
        QCOMPARE(platform::GetInt(p, ui::SerialPort(), Property::PortBaudRate), 0);
        QCOMPARE(platform::GetInt(p, ui::SerialPort(), Property::PortDataBits), 8);
        QCOMPARE(platform::GetInt(p, ui::SerialPort(), Property::PortStopBits), 1);
        QCOMPARE(platform::GetInt(p, ui::SerialPort(), Property::PortParityCheck), 0);
    }
};

QTEST_MAIN(WidgetsTest)
#include "widgets_test.moc"
