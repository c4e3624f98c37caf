// Inside the Qt platform: the state behind QtPlatform, each control held by the adapter of
// its kind (qt/qt_adapters.h). Shared by the files that each do one job of the platform
// (building the controls, their properties, boxes and dialogs, events and pauses, the
// serial port, the learning pages' rows); nothing outside qt/ includes it.
#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QStringListModel>

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "devices/serial_ports.h"
#include "platform/platform.h"
#include "qt/qt_adapters.h"
#include "qt/qt_widgets.h"
#include "ui/definition.h"

class QCloseEvent;
class QEventLoop;

namespace platform::qt {

class PageOffsetKeeper;

struct PlatformState {
    std::string programDirectory;
    platform::SerialDeviceDirs dirs;
    platform::Platform::EventSink sink;

    // Declared before the window: the lists (the shared ones here, a list's own one in its
    // adapter) must outlive the choice boxes showing them.
    std::vector<std::unique_ptr<QStringListModel>> sharedModels;
    std::vector<std::unique_ptr<ControlAdapter>> controls;  // by id; null before Start
    std::unique_ptr<QObject> windowless;                    // parent of timers and ports
    std::unique_ptr<MainWindowWidget> window;

    bool topmost = false;
    bool started = false;
    bool closing = false;
    bool gone = false;
    bool quitOnClose = true;
    std::vector<QEventLoop*> waits;
    QFont codeFont;
    int codeFontPixels = -1;
    std::unordered_set<ControlId> rowIds;
    std::unordered_map<QWidget*, std::vector<ControlId>> deferredRows;  // page -> rows not yet built
    std::unordered_map<ControlId, QWidget*> unbuiltRows;                // row -> the page it waits for
    std::vector<PageOffsetKeeper*> keepers;                             // one per tab control, owned by it
    std::unordered_map<QWidget*, std::size_t> pageKeeper;               // tab page -> index into keepers

    ControlAdapter* find(ControlId id) const {
        if (id < 0 || id >= static_cast<ControlId>(controls.size())) return nullptr;
        return controls[static_cast<std::size_t>(id)].get();
    }
    // The control if it is of kind A.
    template <class A>
    A* as(ControlId id) const {
        return dynamic_cast<A*>(find(id));
    }

    // Events and pauses (qt_events.cpp).
    void raise(platform::EventKind kind, ControlId control, int byte = 0);
    void onClose(QCloseEvent* event);

    // Builds the window and every control, the rows of the learning pages deferred
    // (qt_platform.cpp).
    void start();

    // Building (qt_control_builders.cpp).
    void buildMainWindow(const ui::Definition& def);
    void build(ControlId id, const ui::Definition& def);
    void centreAndShow();

    // The learning pages' rows (qt_learning_rows.cpp).
    void chooseDeferredRows();
    bool deferRow(ControlId id, const ui::ControlDef& c);
    void buildPage(QWidget* pageWidget);
    void materialize(ControlId id);

    // Properties (qt_properties.cpp).
    void setTopmost(bool on);
};

}  // namespace platform::qt
