// Pauses that keep dispatching, and closing the window while one is running.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>

#include "tests/support/qt_harness.h"
#include "ui/definition.h"

using platform::EventKind;
using platform::Property;
using platform::qt::QtPlatform;
using qttest::QtRun;

class PauseTest : public QObject {
    Q_OBJECT
private slots:
    // A pause ends on its deadline, never before, whether its timer wakes it or it sleeps
    // out its last stretch, and it dispatches while it lasts: a fast timer keeps ticking.
    void pausesAreMinimumsAndKeepDispatchingToTheEnd() {
        QtRun run;
        QtPlatform& p = run.p();
        int ticks = 0;
        QTimer fast;
        fast.setTimerType(Qt::PreciseTimer);
        QObject::connect(&fast, &QTimer::timeout, &fast, [&ticks] { ++ticks; });
        fast.start(1);
        for (int ms : {1, 2, 3, 4, 7, 16, 31}) {
            for (int i = 0; i < 4; ++i) {
                const auto start = std::chrono::steady_clock::now();
                QVERIFY(p.WaitWithMessages(ms));
                const auto took = std::chrono::steady_clock::now() - start;
                QVERIFY2(took >= std::chrono::milliseconds(ms),
                         qPrintable(QStringLiteral("a %1 ms pause took %2 us")
                                        .arg(ms)
                                        .arg(std::chrono::duration_cast<std::chrono::microseconds>(took).count())));
            }
        }
        QVERIFY(ticks > 10);
    }

    void closingDuringAPauseEndsItAndTheWindow() {
        QtRun run;
        QtPlatform& p = run.p();
        auto* number = qobject_cast<QLineEdit*>(p.widget(ui::PortNumberBox()));
        QTest::keyClicks(number, QStringLiteral("7"));
        platform::SetInt(p, ui::ReplyTimer(), Property::TimerInterval, 30);

        // Two pauses nested, as a command's pause with a handler paused inside it.
        bool innerResult = true;
        qint64 innerTook = -1;
        QTimer::singleShot(10, qApp, [&] {
            QElapsedTimer inner;
            inner.start();
            QTimer::singleShot(40, p.window(), [&] { p.window()->close(); });
            innerResult = p.WaitWithMessages(20000);
            innerTook = inner.elapsed();
        });
        QElapsedTimer clock;
        clock.start();
        const bool outerResult = p.WaitWithMessages(20000);
        QVERIFY(!outerResult);
        QVERIFY(!innerResult);
        QVERIFY(innerTook >= 0 && innerTook < 5000);
        QVERIFY(clock.elapsed() < 5000);

        // The shut-down ran while the controls still existed: the typed number was saved.
        QVERIFY(!p.windowAlive());
        QVERIFY(!p.window()->isVisible());
        QCOMPARE(run.count(EventKind::WindowDestroying, ui::MainWindowId()), 1);
        QVERIFY(qttest::FileBytes(run.path(QStringLiteral("配置.qlb"))).find("=7") != std::string::npos);

        // Afterwards nothing reaches the logic and nothing is changed.
        const std::size_t events = run.events.size();
        const std::string log = platform::GetText(p, ui::ReceiveLog(), Property::EditText);
        QVERIFY(!p.WaitWithMessages(100));
        platform::SetText(p, ui::PortNumberBox(), Property::EditText, "9");
        QCOMPARE(number->text(), QStringLiteral("7"));
        p.AppendEditText(ui::ReceiveLog(), "01 ");
        QCOMPARE(platform::GetText(p, ui::ReceiveLog(), Property::EditText), log);
        QCOMPARE(p.ShowMessageBox("x", platform::MessageButtons::OkCancel, ""), platform::kAnswerCancel);
        QVERIFY(!p.OpenSerialPort(ui::SerialPort()));
        QTest::qWait(80);
        QCOMPARE(run.events.size(), events);
    }

    void closingEndsTheApplicationOnceTheHandlerReturned() {
        QtRun run;
        QtPlatform& p = run.p();
        p.setQuitOnClose(true);
        bool pauseResult = true;
        bool handlerReturned = false;
        QTimer::singleShot(0, qApp, [&] {
            QTimer::singleShot(50, p.window(), [&] { p.window()->close(); });
            pauseResult = p.WaitWithMessages(20000);
            handlerReturned = true;
        });
        // Should closing fail to end the loop, this ends it and the checks below fail.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(7); });
        watchdog.start(20000);
        QElapsedTimer clock;
        clock.start();
        const int rc = QApplication::exec();
        QCOMPARE(rc, 0);
        QVERIFY(handlerReturned);
        QVERIFY(!pauseResult);
        QVERIFY(clock.elapsed() < 10000);
        QVERIFY(!p.windowAlive());
    }
};

QTEST_MAIN(PauseTest)
#include "pause_test.moc"
