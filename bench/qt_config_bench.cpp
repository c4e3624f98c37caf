// Saving and opening a configuration file of all 820 learning items on the real window:
// SaveLearningItems and LoadLearningItems as the two file buttons run them once the dialog
// has answered, with the real rows, the receive log and the window shown (offscreen unless
// a platform is given). Target: <= 100 ms each. Prints figures, never fails.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/core/window.h"
#include "app/wiring.h"
#include "config/config.h"
#include "platform/qt/qt_platform.h"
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
void FillRows(QtPlatform& p, int salt) {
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
    void print(const char* what) {
        std::sort(ms.begin(), ms.end());
        std::printf("%-44s median %7.2f ms   best %7.2f ms   worst %7.2f ms   (x%zu)%s\n", what, ms[ms.size() / 2],
                    ms.front(), ms.back(), ms.size(), ms[ms.size() / 2] > 100.0 ? "   [above the 100 ms target]" : "");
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

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::printf("no temporary folder\n");
        return 1;
    }
    QtPlatform p(folder.path().toStdString());
    p.SetEventSink([&p](const platform::Event& e) { app::Dispatch(p, e); });
    p.setQuitOnClose(false);
    p.Start();
    QCoreApplication::processEvents();

    const int rounds = 7;
    Figures saveNew, saveNewEvents, saveChanged, saveChangedEvents, saveSame, open, openEvents;
    double events = 0;
    std::size_t fileBytes = 0;
    for (int round = 0; round < rounds; ++round) {
        const std::string file = folder.path().toStdString() + "/round" + std::to_string(round) + ".zxqlb";
        FillRows(p, round);
        app::SetCurrentConfigPath(p, file);
        // The log is emptied each round so that every round appends to the same log.
        platform::SetText(p, ui::ReceiveLog(), Property::EditText, "");

        saveNew.add(Timed([&] { config::SaveLearningItems(p); }, &events));
        saveNewEvents.add(events);
        fileBytes = static_cast<std::size_t>(QFileInfo(QString::fromStdString(file)).size());

        FillRows(p, round + 100);
        saveChanged.add(Timed([&] { config::SaveLearningItems(p); }, &events));
        saveChangedEvents.add(events);
        saveSame.add(Timed([&] { config::SaveLearningItems(p); }, &events));

        FillRows(p, round + 200);  // the load must overwrite every row
        open.add(Timed([&] { config::LoadLearningItems(p); }, &events));
        openEvents.add(events);
    }

    const bool restored = platform::GetText(p, ui::CodeBox(287), Property::EditText) == Code(287, rounds - 1 + 100);
    std::printf("items per file                               820 (%zu bytes on disk)\n", fileBytes);
    saveNew.print("save, new file");
    saveNewEvents.print("save, new file, with the repaint after it");
    saveChanged.print("save over it, every value changed");
    saveChangedEvents.print("save over it, with the repaint after it");
    saveSame.print("save over it, nothing changed");
    open.print("open");
    openEvents.print("open, with the repaint after it");
    std::printf("rows restored by the last open                %s\n", restored ? "yes" : "NO");
    p.window()->close();
    return 0;
}
