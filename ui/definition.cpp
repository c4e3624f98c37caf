/*
 * Builds the main window's Definition once, on first use, and answers lookups into it. Build fills
 * the shared item lists, page captions and sizes, then adds controls through Builder in a fixed
 * order: the window first, then the serial, log and config group boxes with their panels, then the
 * learning group box holding the tab control, its seven learning pages, the instructions page, the
 * progress bar, and finally the status bar. Each control's ControlId is its index in
 * Definition::controls. While the pages are added, their row controls are recorded by row in
 * Window's vectors; afterwards every name is indexed in byName and the device buttons are resolved
 * through it. All public accessors go through TheWindow, a function-local static.
 */
#include "ui/definition.h"

#include <array>
#include <cstdio>
#include <functional>
#include <unordered_map>

namespace ui {

using platform::EventKind;

namespace {

// Indexes into Definition::itemLists. Lists are shared so that the 287 rows refer to
// one channel list instead of carrying 287 copies of it.
enum ItemList : int {
    kChannelList,       // circuit choices of pages 0 to 5
    kSceneList,         // circuit choices of page 6
    kOffOnList,         // state choices of pages 0, 2, 3
    kSwitchStateList,   // state choices of page 1
    kCurtainStateList,  // state choices of pages 4, 5
    kModuleBaudList,    // 组合框1
    kIntervalList,      // 组合框2: "00" to "FE"
    kBusModeList,       // 组合框3
    kPanelCountList,    // 组合框4 and 组合框5: "00" to "40"
    kReportKindList,    // 组合框6
    // Keeps the count of the enumerators above and sizes the vector in MakeItemLists, so a new
    // list must be added before it.
    kItemListCount
};

// Two upper-case hex digits of the low byte only: 30 gives "1E" and 0x140 gives "40"; the
// three-byte buffer holds both digits and the terminator.
std::string HexPair(int value) {
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02X", value & 0xFF);
    return buf;
}

// Every list puts its entries so that the index is the meaning: the channel list has 65 entries,
// 禁用 at 0 and circuit n at index n; the scene list has 33, 禁用 at 0 and scene s at index s + 1.
std::vector<std::vector<std::string>> MakeItemLists() {
    std::vector<std::vector<std::string>> lists(kItemListCount);
    auto& channels = lists[kChannelList];
    channels.push_back("禁用");
    for (int n = 1; n <= 64; ++n) channels.push_back("第" + std::to_string(n) + "路");
    auto& scenes = lists[kSceneList];
    scenes.push_back("禁用");
    for (int s = 0; s <= 31; ++s) scenes.push_back(std::to_string(s) + "号");
    lists[kOffOnList] = {"关", "开"};
    lists[kSwitchStateList] = {"关", "开", "翻转", "点动", "场景"};
    lists[kCurtainStateList] = {"开", "停", "关"};
    lists[kModuleBaudList] = {"9600", "38400", "115200"};
    // 255 entries, index equal to value, so the selection 30 given to 组合框2 shows "1E".
    for (int i = 0; i <= 0xFE; ++i) lists[kIntervalList].push_back(HexPair(i));
    // 65 entries "00" to "40"; the selections 16 for 组合框5 and 8 for 组合框4 show "10" and "08".
    for (int i = 0; i <= 0x40; ++i) lists[kPanelCountList].push_back(HexPair(i));
    lists[kBusModeList] = {"自定义模式", "透传模式"};
    lists[kReportKindList] = {"开关", "窗帘", "场景"};
    return lists;
}

// The instructions page. The blanks after the first heading are part of its text: they
// pad the heading across the box.
std::string MakeInstructions() {
    const std::array<std::string, 12> lines = {
        std::string("基础：") + std::string(109, ' '),
        "1、端口号：右键点击“我的电脑”-“管理”-“设备管理器”-“端口”，根据实际端口号进行填写，波特率默认9600；",
        "2、填写正确的“端口号”后，点击“启动”。启动成功后，部分依赖串口通讯的按钮变为可点击状态；",
        "重要：",
        "1、“控制中心”配网前，应先设置配网后需要生成“开关面板”及“窗帘面板”的数量。“控制中心”最多可加载64个设备，实际",
        "可加载数量还跟挂靠的网关有一定关系；",
        "2、自定义数据写入模块后，用户在手机上执行相关操作，模块向总线发送对应的自定义的数据。当模块接收到用户自定义的"
        "数据，",
        "会将对应状态上报到云端；",
        "3、透传模式一般用于查询手机上生成的按钮的具体编号（编号错乱时比较有用）；",
        "4、软件右上角的“上报云端”可用固定指令上报",
        "5、每条自定义指令总长不能超过40个字节。",
        "6、建议填写好所有学习指令后，一次性写入模块；",
    };
    std::string text;
    // Every line, the last included, is followed by two CRLF pairs, so lines are separated by a
    // blank line and the text ends with one.
    for (const auto& line : lines) text += line + "\r\n\r\n";
    return text;
}

// Left edges of circuit choice, state choice and code box in one column of a page.
struct ColumnX {
    int circuit, state, code;
};

struct PageLayout {
    // One entry per column; 41 entries at 16 rows per column fill columns 0, 1 and 2 with 16, 16
    // and 9 rows.
    std::array<ColumnX, 3> columns;
    int y0;
    int circuitList;
    // Only page 6 has -1 here, and its column state offsets are -1 as well; AddLearningPage then
    // adds no state choice for its rows.
    int stateList;  // -1: the page has no state choices
};

// The pages are laid out by hand and differ from one another by a few pixels; keep the
// offsets as they are, users know where each field of each page stands.
constexpr std::array<PageLayout, kAreas> kPageLayouts = {{
    {{{{0, 59, 102}, {360, 421, 464}, {720, 781, 824}}}, 23, kChannelList, kOffOnList},
    {{{{2, 62, 105}, {362, 419, 464}, {722, 779, 824}}}, 24, kChannelList, kSwitchStateList},
    {{{{0, 62, 105}, {360, 419, 462}, {720, 779, 822}}}, 23, kChannelList, kOffOnList},
    {{{{0, 64, 107}, {360, 421, 464}, {720, 781, 824}}}, 24, kChannelList, kOffOnList},
    {{{{4, 67, 110}, {364, 424, 467}, {724, 784, 827}}}, 24, kChannelList, kCurtainStateList},
    {{{{3, 67, 110}, {363, 424, 467}, {723, 784, 827}}}, 24, kChannelList, kCurtainStateList},
    {{{{6, -1, 110}, {365, -1, 467}, {725, -1, 827}}}, 24, kSceneList, -1},
}};

// Rows are 25 pixels apart and 20 high, leaving a 5-pixel gap; entry 17 starts column 1 at y0
// again.
constexpr int kRowsPerColumn = 16;
constexpr int kRowPitch = 25;
constexpr int kRowHeight = 20;
constexpr int kCircuitWidth = 55, kStateWidth = 38, kCodeWidth = 230;

// Page buttons: their names were given one by one and follow no rule.
struct PageButtons {
    const char* erase;
    const char* write;
    int eraseX, writeX, y;
};

// Indexed by page, that is area - 1; the first name of each entry is the erase button, the second
// the write button.
constexpr std::array<PageButtons, kAreas> kPageButtons = {{
    {"按钮002", "按钮001", 777, 902, 383},
    {"按钮10", "按钮9", 777, 902, 383},
    {"按钮11", "按钮12", 777, 902, 383},
    {"按钮14", "按钮15", 779, 904, 384},
    {"按钮16", "按钮17", 782, 907, 384},
    {"按钮18", "按钮19", 782, 907, 384},
    {"按钮20", "按钮21", 782, 907, 384},
}};
constexpr int kPageButtonWidth = 100, kPageButtonHeight = 35;

// The seven write buttons, the seven erase buttons, then six config panel buttons. Build looks
// each name up without checking, so every name here must be a control added during Build.
constexpr std::array<const char*, 20> kDeviceButtonNames = {
    "按钮001", "按钮9",  "按钮12", "按钮15", "按钮17",  "按钮19", "按钮21",  "按钮002", "按钮10", "按钮11",
    "按钮14",  "按钮16", "按钮18", "按钮20", "按钮005", "按钮8",  "按钮006", "按钮22",  "按钮23", "按钮7",
};

constexpr int kInstructionsPage = 7;

// is_transparent together with std::equal_to<> lets byName.find take a string_view directly,
// without building a std::string for the lookup.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

struct Window {
    Definition def;
    std::unordered_map<std::string, ControlId, NameHash, std::equal_to<>> byName;
    // Built with kRows entries of -1; stateChoices keeps -1 for rows 247 to 287, the scene page.
    std::vector<ControlId> codeBoxes, circuitChoices, stateChoices;  // index row - 1
    std::vector<ControlId> deviceButtons;
    std::array<ControlId, kAreas> writeButtons{}, eraseButtons{};
};

class Builder {
public:
    explicit Builder(Definition& def) : def_(def) {}

    // The id is the position in the vector, so the order of Add calls fixes every id; the window
    // is added first so that it is control 0.
    ControlId Add(ControlDef c) {
        def_.controls.push_back(std::move(c));
        return static_cast<ControlId>(def_.controls.size() - 1);
    }

    // tabStop follows from the type alone: edit boxes, buttons, check boxes and combo boxes get
    // it; callers clear it afterwards where needed, as for the hidden reply buffer.
    static ControlDef Make(std::string name, ControlType type, ControlId parent, int x, int y, int w, int h,
                           std::string text = {}) {
        ControlDef c;
        c.name = std::move(name);
        c.type = type;
        c.parent = parent;
        c.x = x;
        c.y = y;
        c.w = w;
        c.h = h;
        c.text = std::move(text);
        c.tabStop = type == ControlType::EditBox || type == ControlType::Button || type == ControlType::CheckBox ||
                    type == ControlType::ComboBox;
        return c;
    }

    // Timers, the port and the file dialog: modelled as controls without a window.
    static ControlDef Windowless(std::string name, ControlType type, ControlId parent) {
        ControlDef c = Make(std::move(name), type, parent, 0, 0, 0, 0);
        c.visible = false;
        return c;
    }

    // Binds ButtonClicked to the handler; page stays -1 unless the button sits on a tab page.
    ControlId Button(std::string name, ControlId parent, int x, int y, int w, int h, std::string caption,
                     Handler handler, int page = -1) {
        ControlDef c = Make(std::move(name), ControlType::Button, parent, x, y, w, h, std::move(caption));
        c.page = page;
        c.events.push_back({EventKind::ButtonClicked, handler});
        return Add(std::move(c));
    }

    // Binds no events, unlike Button; itemList and selection of -1 leave the choice empty, as for
    // 组合框7 and 组合框8.
    ControlId Combo(std::string name, ControlId parent, int x, int y, int w, int h, int itemList, int selection,
                    int page = -1) {
        ControlDef c = Make(std::move(name), ControlType::ComboBox, parent, x, y, w, h);
        c.page = page;
        c.itemList = itemList;
        c.selection = selection;
        return Add(std::move(c));
    }

private:
    Definition& def_;
};

// Relies on the seven write and seven erase handlers being consecutive in QLB_UI_HANDLERS: area 3
// with OnWriteArea1Clicked gives OnWriteArea3Clicked.
Handler AreaHandler(Handler first, int area) { return static_cast<Handler>(static_cast<int>(first) + area - 1); }

void AddSerialPanel(Builder& b, ControlId box) {
    auto label1 = Builder::Make("透明标签1", ControlType::TransLabel, box, 14, 33, 43, 16, "端口号：");
    b.Add(label1);
    auto port = Builder::Make("编辑框1", ControlType::EditBox, box, 62, 29, 98, 22, "1");
    port.centred = true;
    b.Add(port);
    auto label2 = Builder::Make("透明标签2", ControlType::TransLabel, box, 14, 64, 48, 16, "波特率：");
    b.Add(label2);
    auto baud = Builder::Make("编辑框2", ControlType::EditBox, box, 62, 61, 98, 21, "9600");
    baud.centred = true;
    b.Add(baud);
    b.Button("按钮1", box, 14, 91, 70, 30, "启动", Handler::OnPortButtonClicked);
    b.Button("按钮3", box, 98, 91, 70, 30, "清空→", Handler::OnClearLogClicked);
    auto topmost = Builder::Make("选择框3", ControlType::CheckBox, box, 12, 125, 120, 20, "在所有窗口最前端");
    topmost.events.push_back({EventKind::CheckBoxClicked, Handler::OnTopmostClicked});
    b.Add(topmost);
    auto serial = Builder::Windowless("端口1", ControlType::SerialPort, box);
    // The port settings written here equal the ControlDef defaults; they are set explicitly all
    // the same.
    serial.portNumber = 1;
    serial.baudRate = 9600;
    serial.dataBits = 8;
    serial.stopBits = 1;
    serial.parity = 0;
    serial.events.push_back({EventKind::ByteReceived, Handler::OnByteReceived});
    b.Add(serial);
}

void AddLogPanel(Builder& b, ControlId box) {
    auto log = Builder::Make("编辑框4", ControlType::EditBox, box, 8, 13, 488, 129);
    log.multiLine = true;
    log.maxBytes = 20000;
    b.Add(log);
    auto timer = Builder::Windowless("时钟1", ControlType::Timer, box);
    timer.interval = 0;
    timer.events.push_back({EventKind::TimerTick, Handler::OnReplyTimerTick});
    b.Add(timer);
}

void AddConfigPanel(Builder& b, ControlId box) {
    b.Button("按钮003", box, 8, 16, 72, 35, "打开文件", Handler::OnOpenFileClicked);
    b.Button("按钮004", box, 93, 16, 72, 35, "另存文件", Handler::OnSaveFileAsClicked);
    // Built by hand instead of through Combo because this choice, unlike the others, binds an
    // event: ComboListClosed.
    ControlDef kind = Builder::Make("组合框6", ControlType::ComboBox, box, 176, 16, 50, 20);
    kind.itemList = kReportKindList;
    kind.selection = 0;
    kind.events.push_back({EventKind::ComboListClosed, Handler::OnReportKindListClosed});
    b.Add(kind);
    b.Combo("组合框7", box, 230, 16, 64, 20, -1, -1);
    b.Combo("组合框8", box, 299, 16, 50, 20, -1, -1);
    b.Button("按钮7", box, 176, 40, 176, 20, "上报云端", Handler::OnReportToCloudClicked);
    b.Combo("组合框5", box, 184, 74, 88, 20, kPanelCountList, 16);
    b.Button("按钮23", box, 276, 74, 72, 20, "设开关数量", Handler::OnSetSwitchPanelCountClicked);
    b.Combo("组合框4", box, 184, 100, 88, 20, kPanelCountList, 8);
    b.Button("按钮22", box, 276, 100, 72, 20, "设窗帘数量", Handler::OnSetCurtainPanelCountClicked);
    b.Combo("组合框3", box, 8, 100, 88, 20, kBusModeList, 0);
    b.Button("按钮8", box, 100, 100, 72, 20, "总线模式", Handler::OnSetBusModeClicked);
    b.Combo("组合框2", box, 184, 125, 88, 20, kIntervalList, 30);
    b.Button("按钮006", box, 276, 125, 72, 20, "多数据间隔", Handler::OnSetBusIntervalClicked);
    b.Combo("组合框1", box, 8, 125, 88, 20, kModuleBaudList, 0);
    b.Button("按钮005", box, 100, 125, 72, 20, "设置波特率", Handler::OnSetBaudRateClicked);
    b.Add(Builder::Windowless("通用对话框1", ControlType::CommonDlg, box));
    // The reply buffer is an edit box only because the reply monitor keeps its text in a
    // control; nobody ever sees it.
    auto buffer = Builder::Windowless("编辑框3", ControlType::EditBox, box);
    buffer.tabStop = false;
    b.Add(buffer);
}

void AddLearningPage(Builder& b, Window& w, ControlId tabs, int area) {
    // Pages are numbered from 0 and areas from 1, so area 1 fills page 0.
    const int page = area - 1;
    const PageLayout& layout = kPageLayouts[page];
    for (int entry = 1; entry <= kEntriesPerArea; ++entry) {
        const int row = RowOf(area, entry);
        const int column = (entry - 1) / kRowsPerColumn;
        // Worked example: area 2, entry 20 gives row 41 + 20 = 61, column 19 / 16 = 1 and y = 24 +
        // 25 * (19 % 16) = 99, so page 1 puts its circuit choice at x 362, state at 419 and code
        // at 464.
        const int y = layout.y0 + kRowPitch * ((entry - 1) % kRowsPerColumn);
        const ColumnX& x = layout.columns[column];

        // Circuit choices start at selection 0, the 禁用 entry; state choices below start at
        // selection 1.
        w.circuitChoices[row - 1] = b.Combo("组合框D" + std::to_string(row), tabs, x.circuit, y, kCircuitWidth,
                                            kRowHeight, layout.circuitList, 0, page);
        if (layout.stateList >= 0)
            w.stateChoices[row - 1] = b.Combo("组合框Z" + std::to_string(row), tabs, x.state, y, kStateWidth,
                                              kRowHeight, layout.stateList, 1, page);
        // Row n gets 编辑框(100 + n), 编辑框101 to 编辑框387, which keeps clear of the panel boxes 编辑框1 to
        // 编辑框4.
        ControlDef code = Builder::Make("编辑框" + std::to_string(100 + row), ControlType::EditBox, tabs, x.code, y,
                                        kCodeWidth, kRowHeight);
        code.page = page;
        code.upperCase = true;
        code.fontPixelHeight = 10;
        w.codeBoxes[row - 1] = b.Add(std::move(code));
    }
    const PageButtons& buttons = kPageButtons[page];
    const std::string n = std::to_string(area);
    // The erase caption carries the area number; the write caption is the same on every page.
    w.eraseButtons[page] = b.Button(buttons.erase, tabs, buttons.eraseX, buttons.y, kPageButtonWidth, kPageButtonHeight,
                                    "擦除模块学习区" + n, AreaHandler(Handler::OnEraseArea1Clicked, area), page);
    w.writeButtons[page] = b.Button(buttons.write, tabs, buttons.writeX, buttons.y, kPageButtonWidth, kPageButtonHeight,
                                    "本页写入模块", AreaHandler(Handler::OnWriteArea1Clicked, area), page);
}

void AddInstructionsPage(Builder& b, ControlId tabs) {
    auto help = Builder::Make("超级编辑框1", ControlType::RichEdit, tabs, 4, 24, 736, 408, MakeInstructions());
    // Page 7 is the eighth and last caption in pageCaptions, after the seven learning pages.
    help.page = kInstructionsPage;
    help.multiLine = true;
    help.readOnly = true;
    help.border = false;
    help.backgroundColor = 0xECECEC;
    b.Add(help);
    auto timer = Builder::Windowless("时钟2", ControlType::Timer, tabs);
    timer.page = kInstructionsPage;
    timer.interval = 0;
    timer.events.push_back({EventKind::TimerTick, Handler::OnHelpTimerTick});
    b.Add(timer);
}

Window Build() {
    Window w;
    Definition& d = w.def;
    d.itemLists = MakeItemLists();
    d.pageCaptions = {"开关学习区1", "开关学习区2", "开关学习区3", "开关学习区4",
                      "窗帘学习区1", "窗帘学习区2", "场景学习区1", "使用说明"};
    d.dialogFilter = "配置文件(*.zxqlb)|*.zxqlb";
    d.instructionsFont = "SimSun";
    d.instructionsPointSize = 9;
    d.statusPartWidth = 354;
    // -1 marks a row without that control; AddLearningPage overwrites every code and circuit entry
    // and the state entries of pages 0 to 5.
    w.codeBoxes.assign(kRows, -1);
    w.circuitChoices.assign(kRows, -1);
    w.stateChoices.assign(kRows, -1);

    Builder b(d);
    // The defined left and top are unused: the platform centres the window.
    auto window = Builder::Make("MainWindow", ControlType::Window, 0, 0, 0, d.windowWidth, d.windowHeight,
                                "QLB控制中心配置程序_V1.3   ");
    window.events.push_back({EventKind::WindowCreated, Handler::OnWindowCreated});
    window.events.push_back({EventKind::WindowDestroying, Handler::OnWindowDestroying});
    b.Add(window);

    // The three upper group boxes share top 0 and height 152 and sit at x 0, 184 and 704, spanning
    // 0 to 184, 184 to 696 and 704 to 1064.
    const ControlId serialBox = b.Add(Builder::Make("分组框2", ControlType::GroupBox, 0, 0, 0, 184, 152, "串口"));
    AddSerialPanel(b, serialBox);
    const ControlId logBox = b.Add(Builder::Make("分组框1", ControlType::GroupBox, 0, 184, 0, 512, 152, "接收\\反馈"));
    AddLogPanel(b, logBox);
    const ControlId configBox = b.Add(Builder::Make("分组框4", ControlType::GroupBox, 0, 704, 0, 360, 152, "配置"));
    AddConfigPanel(b, configBox);

    auto learning = Builder::Make("分组框3", ControlType::GroupBox, 0, 0, 160, 1072, 492, "学习区-填入十六进制数据");
    learning.textColor = 0xFF0000;
    const ControlId learningBox = b.Add(learning);
    auto tabControl = Builder::Make("选择夹1", ControlType::Tab, learningBox, 7, 16, 1060, 472);
    tabControl.selection = 0;  // the page shown until start-up selects the instructions
    const ControlId tabs = b.Add(tabControl);
    // Each call adds 41 rows and two buttons in area order, so ids of page controls follow area
    // and entry order.
    for (int area = 1; area <= kAreas; ++area) AddLearningPage(b, w, tabs, area);
    AddInstructionsPage(b, tabs);
    // Added after the tab control so that it is drawn over the tab's lower edge, where
    // the two overlap.
    b.Add(Builder::Make("进度条1", ControlType::ProcessBar, learningBox, 7, 477, 1050, 10));

    // Docked at the bottom: the learning group box ends at y 652, the client area at 672.
    auto status =
        Builder::Make("状态条1", ControlType::StatusBar, 0, 0, d.clientHeight - 20, d.clientWidth, 20, "状态：");
    b.Add(status);

    // emplace keeps the first id when a name repeats, so Find returns the earliest control with
    // that name.
    for (ControlId id = 0; id < static_cast<ControlId>(d.controls.size()); ++id)
        w.byName.emplace(d.controls[id].name, id);
    for (const char* name : kDeviceButtonNames) w.deviceButtons.push_back(w.byName.find(name)->second);
    return w;
}

const Window& TheWindow() {
    // Initialized on the first call of any accessor and never rebuilt; C++ makes that
    // initialization run once even with concurrent first calls.
    static const Window window = Build();
    return window;
}

// Any row outside 1 to the vector's size gives -1 instead of indexing.
ControlId RowControl(const std::vector<ControlId>& ids, int row) {
    if (row < 1 || row > static_cast<int>(ids.size())) return -1;
    return ids[row - 1];
}

ControlId AreaControl(const std::array<ControlId, kAreas>& ids, int area) {
    if (area < 1 || area > kAreas) return -1;
    return ids[area - 1];
}

}  // namespace

const Definition& MainWindow() { return TheWindow().def; }

// kNames is expanded from the same list as the Handler enumeration, so each enumerator's value
// indexes its own name; a value outside the list gives an empty view.
std::string_view HandlerName(Handler h) {
    static constexpr std::string_view kNames[] = {
#define QLB_UI_HANDLER_NAME(name) #name,
        QLB_UI_HANDLERS(QLB_UI_HANDLER_NAME)
#undef QLB_UI_HANDLER_NAME
    };
    const auto i = static_cast<std::size_t>(h);
    return i < std::size(kNames) ? kNames[i] : std::string_view();
}

ControlId Find(std::string_view gbkName) {
    const auto& names = TheWindow().byName;
    auto it = names.find(gbkName);
    return it == names.end() ? -1 : it->second;
}

ControlId CodeBox(int row) { return RowControl(TheWindow().codeBoxes, row); }
ControlId CircuitChoice(int row) { return RowControl(TheWindow().circuitChoices, row); }
// Rows above 246 return -1 before the vector is consulted; those entries hold -1 anyway.
ControlId StateChoice(int row) { return row > kStateRows ? -1 : RowControl(TheWindow().stateChoices, row); }

const std::vector<ControlId>& DeviceButtons() { return TheWindow().deviceButtons; }

ControlId WriteButton(int area) { return AreaControl(TheWindow().writeButtons, area); }
ControlId EraseButton(int area) { return AreaControl(TheWindow().eraseButtons, area); }

// Each generated function looks its name up on its first call and keeps the id, -1 if absent, in
// its own static for every later call.
#define QLB_WELL_KNOWN(function, name)          \
    ControlId function() {                      \
        static const ControlId id = Find(name); \
        return id;                              \
    }

QLB_WELL_KNOWN(MainWindowId, "MainWindow")
QLB_WELL_KNOWN(PortNumberBox, "编辑框1")
QLB_WELL_KNOWN(BaudRateBox, "编辑框2")
QLB_WELL_KNOWN(PortButton, "按钮1")
QLB_WELL_KNOWN(ClearLogButton, "按钮3")
QLB_WELL_KNOWN(TopmostCheckBox, "选择框3")
QLB_WELL_KNOWN(SerialPort, "端口1")
QLB_WELL_KNOWN(ReceiveLog, "编辑框4")
QLB_WELL_KNOWN(ReplyBuffer, "编辑框3")
QLB_WELL_KNOWN(ReplyTimer, "时钟1")
QLB_WELL_KNOWN(HelpTimer, "时钟2")
QLB_WELL_KNOWN(StatusBar, "状态条1")
QLB_WELL_KNOWN(Tabs, "选择夹1")
QLB_WELL_KNOWN(ProgressBar, "进度条1")
QLB_WELL_KNOWN(FileDialog, "通用对话框1")
QLB_WELL_KNOWN(InstructionsBox, "超级编辑框1")
QLB_WELL_KNOWN(ModuleBaudChoice, "组合框1")
QLB_WELL_KNOWN(BusIntervalChoice, "组合框2")
QLB_WELL_KNOWN(BusModeChoice, "组合框3")
QLB_WELL_KNOWN(CurtainCountChoice, "组合框4")
QLB_WELL_KNOWN(SwitchCountChoice, "组合框5")
QLB_WELL_KNOWN(ReportKindChoice, "组合框6")
QLB_WELL_KNOWN(ReportChannelChoice, "组合框7")
QLB_WELL_KNOWN(ReportStateChoice, "组合框8")

#undef QLB_WELL_KNOWN

}  // namespace ui
