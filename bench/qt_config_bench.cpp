// Saving and opening a configuration file of all 820 learning items on the real window:
// SaveLearningItems and LoadLearningItems as the two file buttons run them once the dialog
// has answered, with the real rows, the receive log and the window shown (offscreen unless
// a platform is given). Target: <= 100 ms each. As the anchor measured in the same run, the
// same saves and opens on the window-free platform of the tests: the ratio is what the
// window's rows, log and repaints add to the file work. Prints figures, never fails.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "session/window.h"
#include "app/wiring.h"
#include "learning_files/learning_files.h"
#include "qt/qt_platform.h"
#include "tests/support/fake_platform.h"
#include "ui/definition.h"

using platform::Property;
using platform::qt::QtPlatform;

namespace {

// A learned code as users type them: byte pairs with blanks, 8 to 40 bytes long.
std::string Code(int row, int salt) {
    static const char kDigits[] = "0123456789ABCDEF";
    const int bytes = 8 + (row * 7 + salt) % 33;
    std::string code;
    for (int b = 0; b < bytes; ++b) {
        if (b > 0) code += ' ';
        code += kDigits[(row + b * 5 + salt) % 16];
        code += kDigits[(row * 3 + b + salt) % 16];
    }
    return code;
}

// Every row in use: a code, a circuit and (areas 1 to 6) a state; `salt` makes each fill
// differ from the one before, so that a save really changes every value.
void FillRows(platform::Platform& p, int salt) {
    for (int row = 1; row <= ui::kRows; ++row) {
        platform::SetText(p, ui::CodeBox(row), Property::EditText, Code(row, salt));
        const bool scene = row > ui::kStateRows;
        platform::SetInt(p, ui::CircuitChoice(row), Property::ComboSelection, 1 + (row + salt) % (scene ? 32 : 64));
        if (!scene) platform::SetInt(p, ui::StateChoice(row), Property::ComboSelection, (row + salt) % 2);
    }
}

struct Figures {
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    double median() {
        std::sort(ms.begin(), ms.end());
        return ms[ms.size() / 2];
    }
    // The tool's figures, with the ratio of its median to the anchor's.
    void print(const char* what, double anchorMedian) {
        const double m = median();
        std::printf("%-44s median %7.2f ms   best %7.2f ms   worst %7.2f ms   (x%zu)   %6.2f x the anchor%s\n", what, m,
                    ms.front(), ms.back(), ms.size(), m / anchorMedian,
                    m > 100.0 ? "   [above the 100 ms target]" : "");
    }
};

// The call itself, then the events it left behind (the log's and the rows' repaints).
template <typename F>
double Timed(F&& call, double* withEvents) {
    QElapsedTimer t;
    t.start();
    call();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    QCoreApplication::processEvents();
    *withEvents = double(t.nsecsElapsed()) / 1e6;
    return ms;
}

struct Run {
    Figures saveNew, saveNewEvents, saveChanged, saveChangedEvents, saveSame, open, openEvents;
    std::size_t fileBytes = 0;
    bool restored = false;
};

// Seven rounds of saves and opens of every row on the session's platform, files in `folder`.
Run SavesAndOpens(session::Session& s, const std::string& folder) {
    platform::Platform& p = s.platform();
    const int rounds = 7;
    Run r;
    double events = 0;
    for (int round = 0; round < rounds; ++round) {
        const std::string file = folder + "/round" + std::to_string(round) + ".zxqlb";
        FillRows(p, round);
        session::SetCurrentConfigPath(s, file);
        // The log is emptied each round so that every round appends to the same log.
        platform::SetText(p, ui::ReceiveLog(), Property::EditText, "");

        r.saveNew.add(Timed([&] { learning_files::SaveLearningItems(s); }, &events));
        r.saveNewEvents.add(events);
        r.fileBytes = static_cast<std::size_t>(QFileInfo(QString::fromStdString(file)).size());

        FillRows(p, round + 100);
        r.saveChanged.add(Timed([&] { learning_files::SaveLearningItems(s); }, &events));
        r.saveChangedEvents.add(events);
        r.saveSame.add(Timed([&] { learning_files::SaveLearningItems(s); }, &events));

        FillRows(p, round + 200);  // the load must overwrite every row
        r.open.add(Timed([&] { learning_files::LoadLearningItems(s); }, &events));
        r.openEvents.add(events);
    }
    r.restored = platform::GetText(p, ui::CodeBox(287), Property::EditText) == Code(287, rounds - 1 + 100);
    return r;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::printf("no temporary folder\n");
        return 1;
    }
    const std::string toolDir = folder.path().toStdString() + "/tool";
    const std::string anchorDir = folder.path().toStdString() + "/anchor";
    QDir().mkpath(QString::fromStdString(toolDir));
    QDir().mkpath(QString::fromStdString(anchorDir));

    fake::FakePlatform windowFree(anchorDir);
    windowFree.Start();
    session::Session anchorSession(windowFree);
    Run anchor = SavesAndOpens(anchorSession, anchorDir);

    QtPlatform p(toolDir);
    app::Wiring wiring(p);
    p.SetEventSink([&wiring](const platform::Event& e) { wiring.Dispatch(e); });
    p.setQuitOnClose(false);
    p.Start();
    QCoreApplication::processEvents();
    Run tool = SavesAndOpens(wiring.session(), toolDir);

    std::printf("items per file                               820 (%zu bytes on disk)\n", tool.fileBytes);
    std::printf(
        "anchor (window-free platform): save, new file %.2f ms, over it %.2f ms, unchanged %.2f ms, open %.2f ms\n",
        anchor.saveNew.median(), anchor.saveChanged.median(), anchor.saveSame.median(), anchor.open.median());
    tool.saveNew.print("save, new file", anchor.saveNew.median());
    tool.saveNewEvents.print("save, new file, with the repaint after it", anchor.saveNew.median());
    tool.saveChanged.print("save over it, every value changed", anchor.saveChanged.median());
    tool.saveChangedEvents.print("save over it, with the repaint after it", anchor.saveChanged.median());
    tool.saveSame.print("save over it, nothing changed", anchor.saveSame.median());
    tool.open.print("open", anchor.open.median());
    tool.openEvents.print("open, with the repaint after it", anchor.open.median());
    std::printf("rows restored by the last open                %s (anchor %s)\n", tool.restored ? "yes" : "NO",
                anchor.restored ? "yes" : "NO");
    p.window()->close();
    return 0;
}
