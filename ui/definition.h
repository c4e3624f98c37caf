// The main window as plain data: every control with its type, place, initial content
// and event bindings. The Qt platform builds real widgets from it and the in-memory
// platform builds its controls from it, so the two never disagree.
//
// Texts are GBK byte strings. Keep GBK literals out of this header: it is included by
// the Qt code, which is not compiled for GBK.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace ui {

using platform::ControlId;

enum class ControlType {
    Window,  // MainWindow, always control 0
    GroupBox,
    TransLabel,
    EditBox,
    Button,
    CheckBox,
    ComboBox,
    Tab,
    ProcessBar,
    StatusBar,
    RichEdit,
    Timer,       // no window
    SerialPort,  // no window
    CommonDlg,   // no window
};

// Every handler the window's events are bound to. The definition names them and the
// wiring gives each its procedure in a switch without a default, so a handler that is
// bound but not wired, or misspelt, does not build.
// The list is written once, here; the enumeration and the names are made from it.
// OnWriteArea1Clicked + (area - 1) and OnEraseArea1Clicked + (area - 1) give an area's buttons.
#define QLB_UI_HANDLERS(X)           \
    X(OnWindowCreated)               \
    X(OnWindowDestroying)            \
    X(OnHelpTimerTick)               \
    X(OnPortButtonClicked)           \
    X(OnClearLogClicked)             \
    X(OnTopmostClicked)              \
    X(OnByteReceived)                \
    X(OnReplyTimerTick)              \
    X(OnOpenFileClicked)             \
    X(OnSaveFileAsClicked)           \
    X(OnReportKindListClosed)        \
    X(OnReportToCloudClicked)        \
    X(OnSetSwitchPanelCountClicked)  \
    X(OnSetCurtainPanelCountClicked) \
    X(OnSetBusModeClicked)           \
    X(OnSetBusIntervalClicked)       \
    X(OnSetBaudRateClicked)          \
    X(OnWriteArea1Clicked)           \
    X(OnWriteArea2Clicked)           \
    X(OnWriteArea3Clicked)           \
    X(OnWriteArea4Clicked)           \
    X(OnWriteArea5Clicked)           \
    X(OnWriteArea6Clicked)           \
    X(OnWriteArea7Clicked)           \
    X(OnEraseArea1Clicked)           \
    X(OnEraseArea2Clicked)           \
    X(OnEraseArea3Clicked)           \
    X(OnEraseArea4Clicked)           \
    X(OnEraseArea5Clicked)           \
    X(OnEraseArea6Clicked)           \
    X(OnEraseArea7Clicked)

enum class Handler {
#define QLB_UI_HANDLER_ENUMERATOR(name) name,
    QLB_UI_HANDLERS(QLB_UI_HANDLER_ENUMERATOR)
#undef QLB_UI_HANDLER_ENUMERATOR
};
inline constexpr int kHandlerCount = static_cast<int>(Handler::OnEraseArea7Clicked) + 1;

// The handler's name as the logic spells its procedure, e.g. "OnPortButtonClicked".
std::string_view HandlerName(Handler h);

struct EventBinding {
    platform::EventKind kind;
    Handler handler;
};

struct ControlDef {
    std::string name;  // GBK, e.g. the name of the receive log box
    ControlType type = ControlType::Button;
    ControlId parent = 0;            // container: the window (0), a group box, or the tab control
    int page = -1;                   // tab page index when parent is a Tab, else -1
    int x = 0, y = 0, w = 0, h = 0;  // relative to the parent's top-left corner (tab: header row included)
    std::string text;                // caption, initial text, window caption, status text
    int itemList = -1;               // index into Definition::itemLists, -1 none
    int selection = -1;              // initial selection of a choice list
    bool visible = true;             // false for the hidden reply buffer and window-less controls
    bool tabStop = false;

    // Edit boxes
    bool multiLine = false;
    bool upperCase = false;  // typed letters become upper case
    bool centred = false;
    bool readOnly = false;
    bool border = true;        // sunken border
    std::size_t maxBytes = 0;  // 0 = no limit (GBK bytes)
    int fontPixelHeight = 0;   // 0 = platform default font

    // Colours as 0xRRGGBB; -1 = platform default
    std::int32_t textColor = -1;
    std::int32_t backgroundColor = -1;

    // Timers
    int interval = 0;

    // Serial port defaults
    int portNumber = 1, baudRate = 9600, dataBits = 8, stopBits = 1, parity = 0;

    std::vector<EventBinding> events;
};

struct Definition {
    std::vector<ControlDef> controls;                 // index = ControlId; controls[0] is MainWindow
    std::vector<std::vector<std::string>> itemLists;  // shared item lists (GBK)
    std::vector<std::string> pageCaptions;            // the eight pages of the tab control, in order
    int windowWidth = 1080, windowHeight = 700;       // outer size
    int clientWidth = 1074, clientHeight = 672;       // client area of the fixed dialog frame
    int statusPartWidth = 354;
    std::string dialogFilter;      // "name(*.ext)|*.ext" (GBK)
    std::string instructionsFont;  // face asked for by the instructions page
    int instructionsPointSize = 9;
};

// The one definition, built on first use.
const Definition& MainWindow();

// Index of the control with this GBK name, or -1.
ControlId Find(std::string_view gbkName);

// Row controls: row n is 1..287 (state choices exist for rows 1..246 only; -1 otherwise).
ControlId CodeBox(int row);
ControlId CircuitChoice(int row);
ControlId StateChoice(int row);

inline constexpr int kAreas = 7;
inline constexpr int kEntriesPerArea = 41;
inline constexpr int kRows = kAreas * kEntriesPerArea;  // 287
inline constexpr int kStateRows = 246;
inline constexpr int RowOf(int area, int entry) { return kEntriesPerArea * (area - 1) + entry; }

// The twenty device buttons in the order they are enabled and disabled.
const std::vector<ControlId>& DeviceButtons();

// Well-known controls (looked up once by name).
ControlId MainWindowId();     // MainWindow
ControlId PortNumberBox();    // 编辑框1
ControlId BaudRateBox();      // 编辑框2
ControlId PortButton();       // 按钮1
ControlId ClearLogButton();   // 按钮3
ControlId TopmostCheckBox();  // 选择框3
ControlId SerialPort();       // 端口1
ControlId ReceiveLog();       // 编辑框4
ControlId ReplyBuffer();      // 编辑框3
ControlId ReplyTimer();       // 时钟1
ControlId HelpTimer();        // 时钟2
ControlId StatusBar();        // 状态条1
ControlId Tabs();             // 选择夹1
ControlId ProgressBar();      // 进度条1
ControlId FileDialog();       // 通用对话框1
ControlId InstructionsBox();  // 超级编辑框1

// The configuration panel's choice lists.
ControlId ModuleBaudChoice();     // 组合框1
ControlId BusIntervalChoice();    // 组合框2
ControlId BusModeChoice();        // 组合框3
ControlId CurtainCountChoice();   // 组合框4
ControlId SwitchCountChoice();    // 组合框5
ControlId ReportKindChoice();     // 组合框6
ControlId ReportChannelChoice();  // 组合框7
ControlId ReportStateChoice();    // 组合框8

// The two buttons of learning page area - 1 (area 1..7; -1 otherwise).
ControlId WriteButton(int area);
ControlId EraseButton(int area);

}  // namespace ui
