// The contract rig on the Qt platform: real widgets offscreen, real time, the user's mouse
// and keys through QTest, and a module simulator on a pseudo-terminal as port number 1.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <utility>

#include "qt/qt_platform.h"
#include "tests/contract/rig.h"
#include "tests/support/dialog_user.h"
#include "tests/support/pty_module.h"
#include "tests/support/qt_harness.h"
#include "ui/definition.h"

using platform::qt::QtPlatform;

namespace contract {

namespace {

class QtRig : public Rig {
public:
    QtRig() : dir_(module_.slavePath()), platform_(temp_.path().toStdString(), dir_.dirs()) {
        clock_.start();
        platform_.setQuitOnClose(false);
    }

    platform::Platform& p() override { return platform_; }

    void Start() override {
        platform_.SetEventSink([this](const platform::Event& e) {
            seen.push_back({e.kind, e.control, e.byte, clock_.elapsed()});
            if (onEvent) onEvent(e);
        });
        platform_.Start();
    }

    long long Now() override { return clock_.elapsed(); }
    // A loaded two-core machine delays timers by tens of milliseconds, at times more.
    long long Slack() const override { return 1500; }
    void Idle(int ms) override { QTest::qWait(ms); }
    void After(int afterMs, std::function<void()> action) override {
        QTimer::singleShot(afterMs, Qt::PreciseTimer, qApp, std::move(action));
    }

    void Click(platform::ControlId control) override {
        QWidget* w = platform_.widget(control);
        if (!w) return;
        // Near the left edge, where a check box has its box and a button its face. Through
        // the window, as the window system delivers it, so that a modal box blocks it.
        QWidget* top = w->window();
        if (!top->windowHandle()) return;
        const QPoint at = w->mapTo(top, QPoint(std::min(8, w->width() / 2), w->height() / 2));
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    }

    void Type(platform::ControlId box, const std::string& ascii) override {
        auto* edit = qobject_cast<QLineEdit*>(platform_.widget(box));
        if (!edit) return;
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(ascii.data(), static_cast<qsizetype>(ascii.size())));
    }
    void CloseWindow() override {
        if (platform_.windowAlive()) platform_.window()->close();
    }

    void AnswerNextBox(BoxAction action, std::function<void()> whileOpen) override {
        answers_.push_back({action, std::move(whileOpen)});
        if (answers_.size() == 1) Arm();
    }

    std::string Folder() override { return temp_.path().toStdString(); }
    void AnswerNextFileDialog(std::optional<std::string> typedName) override {
        qttest::WhenModal<QFileDialog>([typed = std::move(typedName)](QFileDialog* d) {
            if (!typed) {
                qttest::Cancel(d);
                return;
            }
            qttest::TypeName(d, qttest::FromGbk(*typed));
            if (!qttest::Confirm(d)) ADD_FAILURE() << "the file dialog did not take " << *typed;
            // A dialog still up after its answer would hang the test: take it away.
            if (d->isVisible()) {
                ADD_FAILURE() << "the file dialog stayed open after " << *typed;
                d->reject();
            }
        });
    }

    void ModuleSends(const std::string& bytes) override { module_.send(bytes); }
    std::string ModuleReceived(std::size_t n) override {
        module_.waitForBytes(n, std::chrono::seconds(5));
        std::string got = module_.receivedBytes();
        module_.clearReceived();
        return got;
    }
    void UnplugPort() override { dir_.removeLink(); }
    void PullDevice() override {
        module_.closeFarSide();
        UnplugPort();
    }

private:
    struct Answer {
        BoxAction action;
        std::function<void()> whileOpen;
    };

    // One watcher at a time, so that each box gets the answer meant for it.
    void Arm() {
        auto* poll = new QTimer(qApp);
        poll->setInterval(10);
        auto waited = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, waited] {
            *waited += 10;
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) {
                if (*waited > 10000) {
                    poll->stop();
                    poll->deleteLater();
                    ADD_FAILURE() << "no message box appeared";
                }
                return;
            }
            poll->stop();
            poll->deleteLater();
            Answer a = std::move(answers_.front());
            answers_.pop_front();
            if (a.whileOpen) a.whileOpen();
            Press(box, a.action);
            if (!answers_.empty()) Arm();
        });
        poll->start();
    }

    static void Press(QMessageBox* box, BoxAction action) {
        QAbstractButton* ok = nullptr;
        QAbstractButton* cancel = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            if (box->buttonRole(b) == QMessageBox::AcceptRole) ok = b;
            if (box->buttonRole(b) == QMessageBox::RejectRole) cancel = b;
        }
        switch (action) {
            case BoxAction::PressOk:
                if (ok) QTest::mouseClick(ok, Qt::LeftButton);
                break;
            case BoxAction::PressCancel:
                if (cancel) QTest::mouseClick(cancel, Qt::LeftButton);
                break;
            case BoxAction::PressEscape:
                QTest::keyClick(box, Qt::Key_Escape);
                break;
            case BoxAction::CloseBox:
                box->close();
                break;
        }
        // A box still up after its answer would hang the test: take it away.
        if (box->isVisible()) {
            ADD_FAILURE() << "the message box stayed open";
            box->done(0);
        }
    }

    sim::PtyModule module_;
    sim::PtyDeviceDir dir_;
    QTemporaryDir temp_;
    QtPlatform platform_;
    QElapsedTimer clock_;
    std::deque<Answer> answers_;
};

}  // namespace

std::unique_ptr<Rig> MakeRig() { return std::make_unique<QtRig>(); }

}  // namespace contract

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
