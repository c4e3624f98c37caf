// The contract rig on the in-memory platform: virtual time, scripted user, recorded port.
#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "tests/contract/rig.h"
#include "tests/support/fake_platform.h"
#include "ui/definition.h"
#include "tests/support/temp_folder.h"

namespace contract {

namespace {

// A fresh temporary folder, removed at the end.
class TempFolder {
public:
    // An empty path means the folder could not be made; throwing stops the rig before anything
    // runs without it.
    TempFolder() : path_(testfs::MakeTempFolder("qlb-contract")) {
        if (path_.empty()) throw std::runtime_error("mkdtemp failed");
    }
    // The error code makes removal failures quiet, so the destructor never throws.
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // Not copyable, so the folder is removed exactly once.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class FakeRig : public Rig {
public:
    // The platform is built on the folder's path, which exists already because folder_ is declared
    // before p_.
    FakeRig() : p_(folder_.path()) {
        // Each box takes the next queued answer, or a plain OK when none is queued. The answer's
        // whileOpen action runs before the box returns, so what it does happens while the box is
        // up.
        p_.onMessageBox = [this](const fake::MessageBoxCall& call) {
            Answer a{BoxAction::PressOk, {}};
            if (!answers_.empty()) {
                a = std::move(answers_.front());
                answers_.pop_front();
            }
            if (a.whileOpen) a.whileOpen();
            switch (a.action) {
                case BoxAction::PressOk:
                    return platform::kAnswerOk;
                case BoxAction::PressCancel:
                    return platform::kAnswerCancel;
                case BoxAction::PressEscape:
                case BoxAction::CloseBox:
                    // As a real box: dismissing an OK-only box is its OK.
                    return call.buttons == platform::MessageButtons::Ok ? platform::kAnswerOk : platform::kAnswerCancel;
            }
            return platform::kAnswerCancel;
        };
    }

    platform::Platform& p() override { return p_; }

    void Start() override {
        p_.SetEventSink([this](const platform::Event& e) {
            // Each event is stored with its virtual time, so timing checks are exact here.
            seen.push_back({e.kind, e.control, e.byte, p_.Now()});
            if (onEvent) onEvent(e);
        });
        p_.Start();
    }

    long long Now() override { return p_.Now(); }
    // Virtual time has no jitter, so no margin is needed.
    long long Slack() const override { return 0; }
    // Runs whatever falls due while virtual time moves on by ms.
    void Idle(int ms) override { p_.RunFor(ms); }
    void After(int afterMs, std::function<void()> action) override {
        // Scheduled at an absolute virtual time, so it runs inside whatever pause or idle reaches
        // that time.
        p_.ScheduleAt(p_.Now() + afterMs, std::move(action));
    }
    void Click(platform::ControlId control) override { p_.Click(control); }
    void Type(platform::ControlId box, const std::string& ascii) override { p_.Type(box, ascii); }
    void CloseWindow() override {
        p_.CloseWindow();
        // The contract tests probe what the platform answers after the close on purpose.
        p_.touchesAfterClose = 0;
    }
    void AnswerNextBox(BoxAction action, std::function<void()> whileOpen) override {
        answers_.push_back({action, std::move(whileOpen)});
    }
    std::string Folder() override { return folder_.path(); }
    // The in-memory dialog takes a typed name as the real one does; it answers in turn.
    void AnswerNextFileDialog(std::optional<std::string> typedName) override {
        p_.fileDialogAnswers.push_back(std::move(typedName));
    }

    void ModuleSends(const std::string& bytes) override { p_.Receive(bytes); }
    // The count is not needed: bytes sent are recorded at once. taken_ marks what earlier calls
    // returned, so after 256 bytes a one-byte send returns only that byte.
    std::string ModuleReceived(std::size_t) override {
        const std::string all = p_.SentBytes();
        std::string fresh = all.substr(taken_);
        taken_ = all.size();
        return fresh;
    }
    // With no port available, the next attempt to open fails.
    void UnplugPort() override { p_.portAvailable = false; }
    void PullDevice() override {
        // The port is lost first, then the device is removed, so a later reopen fails too.
        p_.LosePort();
        UnplugPort();
    }

private:
    struct Answer {
        BoxAction action;
        std::function<void()> whileOpen;
    };
    TempFolder folder_;
    fake::FakePlatform p_;
    std::deque<Answer> answers_;
    std::size_t taken_ = 0;
};

}  // namespace

std::unique_ptr<Rig> MakeRig() { return std::make_unique<FakeRig>(); }

}  // namespace contract
