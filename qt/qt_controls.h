// Inside the Qt platform: the state behind QtPlatform and what each control of the window
// is made of. Shared by the files that each do one job of the platform (building the
// controls, their properties, boxes and dialogs, events and pauses, the serial port, the
// learning pages' rows); nothing outside qt/ includes it.
#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QStringListModel>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "devices/serial_ports.h"
#include "platform/platform.h"
#include "qt/qt_widgets.h"
#include "ui/definition.h"

class QCheckBox;
class QCloseEvent;
class QEventLoop;
class QLabel;
class QPushButton;
class QTabWidget;
class QTextEdit;

namespace platform::qt {

class PageOffsetKeeper;
class QtSerialPort;

enum class Kind {
    None,
    Window,
    GroupBox,
    Label,
    LineEdit,
    Log,
    MemoryEdit,  // an edit box that is never shown: its text lives here
    Button,
    CheckBox,
    Combo,
    Tab,
    Progress,
    Status,
    RichEdit,
    Timer,
    Port,
    Dialog,
};

struct Control {
    const ui::ControlDef* def = nullptr;
    Kind kind = Kind::None;
    QWidget* widget = nullptr;

    QGroupBox* group = nullptr;
    QLabel* label = nullptr;
    CodeLineEdit* line = nullptr;
    LogEdit* log = nullptr;
    QPushButton* button = nullptr;
    QCheckBox* check = nullptr;
    ChoiceBox* combo = nullptr;
    QStringListModel* ownModel = nullptr;  // null while the list shares its definition's items
    QTabWidget* tabs = nullptr;
    std::vector<QWidget*> pages;
    QProgressBar* progress = nullptr;
    QLabel* statusPart = nullptr;
    QTextEdit* rich = nullptr;
    QTimer* timer = nullptr;
    int interval = 0;
    QtSerialPort* port = nullptr;

    std::string memoryText;
    bool disabled = false;

    // A row of a learning page whose widget is built when the page is first shown; until
    // then its state lives here (a code box's text in memoryText).
    bool deferred = false;
    QWidget* deferredPage = nullptr;
    int selection = -1;
    bool hasOwnItems = false;
    std::vector<std::string> ownItems;

    int dialogKind = 0;
    std::string fileName;
    std::string defaultExtension;
};

// "[*]" in a window title is Qt's modified-marker placeholder; doubled, it is shown as is.
QString TitleForQt(const std::string& gbk);

struct PlatformState {
    std::string programDirectory;
    platform::SerialDeviceDirs dirs;
    platform::Platform::EventSink sink;

    // Declared before the window: the lists must outlive the choice boxes showing them.
    std::vector<std::unique_ptr<QStringListModel>> sharedModels;
    std::vector<std::unique_ptr<QStringListModel>> ownModels;
    std::unique_ptr<QObject> windowless;  // parent of timers and ports
    std::unique_ptr<MainWindowWidget> window;
    std::vector<Control> controls;

    std::string title;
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
    std::vector<PageOffsetKeeper*> keepers;                             // one per tab control, owned by it
    std::unordered_map<QWidget*, std::size_t> pageKeeper;               // tab page -> index into keepers

    Control* find(ControlId id) {
        if (id < 0 || id >= static_cast<ControlId>(controls.size())) return nullptr;
        return &controls[static_cast<std::size_t>(id)];
    }

    // Events and pauses (qt_events.cpp).
    void raise(platform::EventKind kind, ControlId control, int byte = 0);
    void setInterval(Control& k, int ms);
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
    const std::vector<std::string>* deferredItems(const Control& k) const;
    int deferredCount(const Control& k) const;
    void setDeferredLine(Control& k, std::string_view value);
    void buildPage(QWidget* pageWidget);
    void materialize(ControlId id);

    // Properties and contents (qt_properties.cpp).
    std::string text(Control& k);
    std::string comboText(Control& k);
    void setText(Control& k, const std::string& value);
    void setTopmost(bool on);
    QStringListModel* ownModel(Control& k);
};

}  // namespace platform::qt
