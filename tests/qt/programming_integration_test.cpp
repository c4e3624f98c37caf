// Module commands on the real window and a real port: what reaches the module simulator,
// byte for byte, and how the pauses between the frames add up on a real clock.
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/dialog_user.h"
#include "tests/support/pty_module.h"
#include "tests/support/qt_harness.h"
#include "ui/definition.h"

using platform::qt::QtPlatform;
using namespace std::chrono_literals;
using platform::Property;
using qttest::Gbk;

namespace {

using Clock = sim::Clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The bytes a frame's hex text stands for: two digits a byte, a lone last digit as the
// high half. Only upper-case hex digits occur in the frames built here.
std::string Bytes(const std::string& hex) {
    auto value = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        out.push_back(static_cast<char>(value(hex[i]) * 16 + (i + 1 < hex.size() ? value(hex[i + 1]) : 0)));
    return out;
}

// A frame as the command sends it, and the command's own pause after it; the sender adds
// one millisecond per hex digit on top of that.
struct Sent {
    std::string hex;
    int pauseAfterMs;
    double heldMs = 0;  // spent in a message box before the next frame
};

// When each message box was shown: the time a user spends in a box between two frames is
// no pause of the command.
class BoxClock : public QObject {
public:
    BoxClock() { qApp->installEventFilter(this); }
    ~BoxClock() override { qApp->removeEventFilter(this); }
    Clock::time_point lastShown{};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(watched)) lastShown = Clock::now();
        return false;
    }
};

struct Rig {
    sim::PtyModule module;
    sim::PtyDeviceDir dir{module.slavePath()};
    qttest::QtRun run{dir.dirs()};

    QtPlatform& p() { return run.p(); }
    template <typename W>
    W* w(platform::ControlId id) {
        return qobject_cast<W*>(p().widget(id));
    }
    std::string log() { return platform::GetText(p(), ui::ReceiveLog(), Property::EditText); }
    int progress() { return w<QProgressBar>(ui::ProgressBar())->value(); }

    void openPort() {
        QTest::keyClicks(w<QLineEdit>(ui::PortNumberBox()), QStringLiteral("1"));
        QTest::keyClicks(w<QLineEdit>(ui::BaudRateBox()), QStringLiteral("9600"));
        QTest::mouseClick(w<QPushButton>(ui::PortButton()), Qt::LeftButton);
        QVERIFY(w<QPushButton>(ui::PortButton())->text() == QStringLiteral("关闭"));
    }

    void showPage(int index) {
        QTabBar* bar = w<QTabWidget>(ui::Tabs())->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        QVERIFY(w<QTabWidget>(ui::Tabs())->currentIndex() == index);
    }

    void click(platform::ControlId button) {
        QVERIFY(p().widget(button)->isVisible() && p().widget(button)->isEnabled());
        QTest::mouseClick(w<QPushButton>(button), Qt::LeftButton);
    }

    // Checks that exactly these frames arrived, in order, and how far apart. A timer never
    // ends a pause early, so no frame comes sooner after the one before, or after the
    // first, than the pauses allow. The simulator's thread may read a frame late, so those
    // lower bounds count from when the port began to write the earlier frame. Above the pauses, a
    // loaded machine is late at every wake-up (measured: up to 15 ms each, and now and then
    // one stall of 100 ms): 5 %, 10 ms per pause and 100 ms once still hold there, while a
    // pause too many or a write that hangs until its time-out does not.
    void expectFrames(const std::vector<Sent>& frames) {
        std::string expected;
        std::vector<std::size_t> starts;
        for (const Sent& f : frames) {
            starts.push_back(expected.size());
            expected += Bytes(f.hex);
        }
        QVERIFY(module.waitForBytes(expected.size(), 5s));
        QTest::qWait(150);  // nothing more may follow
        const std::vector<sim::ReceivedByte> got = module.received();
        QCOMPARE(module.receivedBytes().size(), expected.size());
        QCOMPARE(run.writesBegan.size(), expected.size());
        QVERIFY(module.receivedBytes() == expected);

        const auto at = [&](std::size_t frame) { return got[starts[frame]].time; };
        const auto began = [&](std::size_t frame) { return run.writesBegan[starts[frame]]; };
        double due = 0;  // what the pauses (and boxes) add up to before the next frame
        int waits = 0;
        for (std::size_t k = 0; k + 1 < frames.size(); ++k) {
            const double pause = double(frames[k].hex.size()) + frames[k].pauseAfterMs + frames[k].heldMs;
            due += pause;
            waits += frames[k].pauseAfterMs > 0 ? 2 : 1;
            const double gap = Ms(at(k + 1) - began(k));
            const double sinceFirst = Ms(at(k + 1) - began(0));
            QVERIFY2(gap >= pause - 0.5 && sinceFirst >= due - 0.5,
                     qPrintable(QString("frame %1: %2 ms after the one before (due %3), %4 ms after the first (due %5)")
                                    .arg(k + 1)
                                    .arg(gap)
                                    .arg(pause)
                                    .arg(sinceFirst)
                                    .arg(due)));
        }
        const double total = Ms(got.back().time - got.front().time);
        QVERIFY2(total <= due * 1.05 + 10.0 * waits + 100,
                 qPrintable(QString("first to last byte %1 ms, due %2 ms (%3 pauses)").arg(total).arg(due).arg(waits)));
        qInfo("first to last byte %.1f ms, due %.1f ms (%d pauses)", total, due, waits);
    }
};

// Area 1, entry i: what is typed into its code box (lower case, blanks between byte
// pairs), and the circuit and state chosen. Lengths run from 1 to 98 digits, odd ones
// included.
struct Entry {
    QString typed;
    std::string code;  // as it goes into the frame
    int circuit;
    int state;
};

Entry EntryOf(int i) {
    const int digits = i == 1 ? 3 : i == 41 ? 98 : 1 + (i * 37) % 98;
    static const char kDigits[] = "0123456789abcdef";
    Entry e;
    for (int k = 0; k < digits; ++k) {
        const char c = kDigits[(i * 5 + k * 3) % 16];
        if (k > 0 && k % 2 == 0) e.typed += u' ';
        e.typed += QChar(c);
        e.code += (c >= 'a' ? char(c - 'a' + 'A') : c);
    }
    e.circuit = i == 41 ? 64 : i;
    e.state = i % 2;
    return e;
}

}  // namespace

class ProgrammingIntegrationTest : public QObject {
    Q_OBJECT
private slots:
    void areaWriteOfAllFortyOneEntries() {
        Rig rig;
        rig.openPort();
        if (QTest::currentTestFailed()) return;
        rig.showPage(0);
        std::vector<Entry> entries;
        for (int i = 1; i <= ui::kEntriesPerArea; ++i) {
            entries.push_back(EntryOf(i));
            const int row = ui::RowOf(1, i);
            QTest::keyClicks(rig.w<QLineEdit>(ui::CodeBox(row)), entries.back().typed);
            rig.w<QComboBox>(ui::CircuitChoice(row))->setCurrentIndex(entries.back().circuit);
            rig.w<QComboBox>(ui::StateChoice(row))->setCurrentIndex(entries.back().state);
        }
        // Typed letters became upper case; the blanks stay in the box.
        QCOMPARE(rig.w<QLineEdit>(ui::CodeBox(1))->text(), QStringLiteral("58 B"));

        // The frames as the module expects them, written here without the tool's builders.
        auto pair = [](int v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper().toStdString(); };
        std::vector<Sent> frames = {{"FD66666666AAAAAABF", 100}, {"FD66666666AAABA1BF", 100}};
        for (int i = 1; i <= ui::kEntriesPerArea; ++i) {
            const Entry& e = entries[std::size_t(i - 1)];
            frames.push_back({"F7F4" + pair(i) + pair(e.circuit) + pair(e.state) + e.code, i == 41 ? 200 : 100});
        }
        frames.push_back({"FD66666666AAABB1BF", 200});
        frames.push_back({"FD66666666AAAABBBF", 100});
        QCOMPARE(Bytes(frames[2].hex), std::string("\xF7\xF4\x01\x01\x01\x58\xB0"));
        QCOMPARE(Bytes(frames[42].hex).substr(0, 6), std::string("\xF7\xF4\x29\x40\x01\xD0"));
        QCOMPARE(frames[42].hex.size(), std::size_t(108));

        BoxClock boxes;
        Clock::time_point answered{};
        qttest::AnswerBox(QStringLiteral("确认写入"), QMessageBox::Ok, [&](QMessageBox* box) {
            QCOMPARE(box->windowTitle(), QStringLiteral("信息："));
            answered = Clock::now();
        });
        // Halfway through the entries: the device buttons are off and the bar has moved.
        bool sampled = false, buttonsOffMidway = false;
        int progressMidway = -1;
        QTimer::singleShot(2500, [&] {
            sampled = true;
            buttonsOffMidway =
                !rig.p().widget(ui::WriteButton(1))->isEnabled() && !rig.p().widget(ui::EraseButton(2))->isEnabled();
            progressMidway = rig.progress();
        });
        rig.click(ui::WriteButton(1));

        frames[1].heldMs = Ms(answered - boxes.lastShown);
        rig.expectFrames(frames);
        QVERIFY(sampled);
        QVERIFY(buttonsOffMidway);
        QVERIFY2(progressMidway > 2 && progressMidway < 100, qPrintable(QString::number(progressMidway)));
        QCOMPARE(rig.progress(), 0);
        QCOMPARE(rig.log(), Gbk(QStringLiteral("\r\n区块1发送完成！\r\n")));
        QVERIFY(rig.p().widget(ui::WriteButton(1))->isEnabled());
        QVERIFY(rig.p().widget(ui::EraseButton(2))->isEnabled());
    }

    void eraseWithBothBoxesAnswered() {
        Rig rig;
        rig.openPort();
        if (QTest::currentTestFailed()) return;
        rig.showPage(0);
        QTest::keyClicks(rig.w<QLineEdit>(ui::CodeBox(5)), QStringLiteral("12 34"));

        int progressWhileDone = -1;
        QString doneCaption;
        qttest::AnswerBox(QStringLiteral("确认擦除区块1"), QMessageBox::Ok, [&](QMessageBox* box) {
            QCOMPARE(box->windowTitle(), QStringLiteral("确认擦除"));
            qttest::AnswerBox(QStringLiteral("区块1完成擦除"), QMessageBox::Ok, [&](QMessageBox* done) {
                doneCaption = done->windowTitle();
                progressWhileDone = rig.progress();
            });
        });
        rig.click(ui::EraseButton(1));

        rig.expectFrames({{"FD66666666AAAAAABF", 50}, {"FD66666666AAABF1BF", 100}, {"FD66666666AAAABBBF", 50}});
        QCOMPARE(doneCaption, QStringLiteral("完成擦除"));
        QCOMPARE(progressWhileDone, 100);
        QCOMPARE(rig.progress(), 0);
        QCOMPARE(rig.log(), Gbk(QStringLiteral("\r\n区块1完成擦除！\r\n")));
        QCOMPARE(rig.w<QLineEdit>(ui::CodeBox(5))->text(), QStringLiteral("12 34"));
    }

    void busIntervalSettingAtItsInitialItem() {
        Rig rig;
        rig.openPort();
        if (QTest::currentTestFailed()) return;
        QCOMPARE(rig.w<QComboBox>(ui::BusIntervalChoice())->currentText(), QStringLiteral("1E"));
        qttest::AnswerBox(QStringLiteral("手机控制之后，总线需要发送多条数据时：数据之间的间隔时间（毫秒）"),
                          QMessageBox::Ok);
        rig.click(ui::Find(Gbk(QStringLiteral("按钮006"))));

        rig.expectFrames({{"FD66666666AAAAAABF", 100}, {"FD66666688DDCC1EBF", 100}, {"FD66666666AAAABBBF", 0}});
        QCOMPARE(rig.module.receivedBytes().substr(9, 9), std::string("\xFD\x66\x66\x66\x88\xDD\xCC\x1E\xBF"));
        QCOMPARE(rig.log(), Gbk(QStringLiteral("\r\n总线数据之间的间隔时间设为： 30 毫秒\r\n")));
    }
};

QTEST_MAIN(ProgrammingIntegrationTest)
#include "programming_integration_test.moc"
