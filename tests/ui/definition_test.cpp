#include "ui/definition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using platform::EventKind;
using ui::ControlDef;
using ui::ControlId;
using ui::ControlType;

const ui::Definition& Def() { return ui::MainWindow(); }

const ControlDef& Control(const std::string& name) {
    const ControlId id = ui::Find(name);
    EXPECT_GE(id, 0) << name;
    static const ControlDef missing;
    return id < 0 ? missing : Def().controls[id];
}

const std::vector<std::string>& Items(const ControlDef& c) {
    static const std::vector<std::string> none;
    if (c.itemList < 0) return none;
    return Def().itemLists.at(c.itemList);
}

std::string Num(int n) { return std::to_string(n); }

std::vector<std::string> ChannelList() {
    std::vector<std::string> v{"禁用"};
    for (int n = 1; n <= 64; ++n) v.push_back("第" + Num(n) + "路");
    return v;
}

std::vector<std::string> SceneList() {
    std::vector<std::string> v{"禁用"};
    for (int s = 0; s <= 31; ++s) v.push_back(Num(s) + "号");
    return v;
}

std::vector<std::string> StateList(int page) {
    switch (page) {
        case 1:
            return {"关", "开", "翻转", "点动", "场景"};
        case 4:
        case 5:
            return {"开", "停", "关"};
        case 6:
            return {};
        default:
            return {"关", "开"};
    }
}

// ---- rows ----

TEST(Rows, EveryRowFollowsTheNamingAndListRules) {
    const ControlId tabs = ui::Tabs();
    ASSERT_GE(tabs, 0);
    for (int row = 1; row <= ui::kRows; ++row) {
        SCOPED_TRACE("row " + Num(row));
        const int page = (row - 1) / ui::kEntriesPerArea;

        const ControlId codeId = ui::CodeBox(row);
        ASSERT_GE(codeId, 0);
        const ControlDef& code = Def().controls[codeId];
        EXPECT_EQ(code.name, "编辑框" + Num(100 + row));
        EXPECT_EQ(code.type, ControlType::EditBox);
        EXPECT_EQ(code.parent, tabs);
        EXPECT_EQ(code.page, page);
        EXPECT_EQ(code.w, 230);
        EXPECT_EQ(code.h, 20);
        EXPECT_TRUE(code.text.empty());
        EXPECT_TRUE(code.upperCase);
        EXPECT_FALSE(code.multiLine);
        EXPECT_EQ(code.maxBytes, 0u);
        EXPECT_EQ(code.fontPixelHeight, 10);
        EXPECT_TRUE(code.tabStop && code.visible && code.border);
        EXPECT_TRUE(code.events.empty());

        const ControlId circuitId = ui::CircuitChoice(row);
        ASSERT_GE(circuitId, 0);
        const ControlDef& circuit = Def().controls[circuitId];
        EXPECT_EQ(circuit.name, "组合框D" + Num(row));
        EXPECT_EQ(circuit.type, ControlType::ComboBox);
        EXPECT_EQ(circuit.parent, tabs);
        EXPECT_EQ(circuit.page, page);
        EXPECT_EQ(circuit.w, 55);
        EXPECT_EQ(circuit.h, 20);
        EXPECT_EQ(circuit.y, code.y);
        EXPECT_LT(circuit.x, code.x);
        EXPECT_EQ(circuit.selection, 0);
        EXPECT_EQ(Items(circuit), page == 6 ? SceneList() : ChannelList());
        EXPECT_TRUE(circuit.tabStop && circuit.visible);
        EXPECT_TRUE(circuit.events.empty());

        const ControlId stateId = ui::StateChoice(row);
        if (row > ui::kStateRows) {
            EXPECT_EQ(stateId, -1);
            continue;
        }
        ASSERT_GE(stateId, 0);
        const ControlDef& state = Def().controls[stateId];
        EXPECT_EQ(state.name, "组合框Z" + Num(row));
        EXPECT_EQ(state.type, ControlType::ComboBox);
        EXPECT_EQ(state.parent, tabs);
        EXPECT_EQ(state.page, page);
        EXPECT_EQ(state.w, 38);
        EXPECT_EQ(state.h, 20);
        EXPECT_EQ(state.y, code.y);
        EXPECT_TRUE(circuit.x < state.x && state.x < code.x);
        EXPECT_EQ(state.selection, 1);
        EXPECT_EQ(Items(state), StateList(page));
        EXPECT_TRUE(state.tabStop && state.visible);
        EXPECT_TRUE(state.events.empty());
    }
}

TEST(Rows, CountsAndAccessorBounds) {
    int codes = 0, circuits = 0, states = 0;
    for (const auto& c : Def().controls) {
        if (c.name.rfind("组合框D", 0) == 0) ++circuits;
        if (c.name.rfind("组合框Z", 0) == 0) ++states;
        if (c.type == ControlType::EditBox && c.upperCase) ++codes;
    }
    EXPECT_EQ(codes, 287);
    EXPECT_EQ(circuits, 287);
    EXPECT_EQ(states, 246);

    for (int row : {-1, 0, 288, 1000}) {
        EXPECT_EQ(ui::CodeBox(row), -1) << row;
        EXPECT_EQ(ui::CircuitChoice(row), -1) << row;
        EXPECT_EQ(ui::StateChoice(row), -1) << row;
    }
    EXPECT_EQ(ui::StateChoice(246), ui::Find("组合框Z246"));
    EXPECT_EQ(ui::StateChoice(247), -1);
    EXPECT_EQ(ui::Find("组合框Z247"), -1);
    EXPECT_EQ(ui::Find("组合框D288"), -1);
    EXPECT_EQ(ui::Find("编辑框388"), -1);
    EXPECT_EQ(ui::Find("编辑框100"), -1);
}

struct RowPlace {
    int row;
    int circuitX, stateX, codeX, y;  // stateX -1: no state choice
};

TEST(Rows, PlacesOnTheirPage) {
    // clang-format off
    const RowPlace cases[] = {
        {1, 0, 59, 102, 23},           // page 0, entry 1: top of column 1
        {16, 0, 59, 102, 23 + 375},    // last of column 1
        {17, 360, 421, 464, 23},       // top of column 2
        {32, 360, 421, 464, 398},
        {33, 720, 781, 824, 23},       // top of column 3
        {41, 720, 781, 824, 223},      // ninth row of column 3
        {42, 2, 62, 105, 24},          // entry 1 of area 2
        {82, 722, 779, 824, 224},
        {83, 0, 62, 105, 23},
        {99, 360, 419, 462, 23},
        {164, 720, 781, 824, 224},
        {165, 4, 67, 110, 24},
        {205, 724, 784, 827, 224},
        {206, 3, 67, 110, 24},         // entries 1 and 2 of area 6 look like the rest of page 5
        {207, 3, 67, 110, 49},
        {246, 723, 784, 827, 224},
        {247, 6, -1, 110, 24},         // scene page: no state choice
        {263, 365, -1, 467, 24},
        {287, 725, -1, 827, 224},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE("row " + Num(c.row));
        const ControlDef& circuit = Def().controls.at(ui::CircuitChoice(c.row));
        const ControlDef& code = Def().controls.at(ui::CodeBox(c.row));
        EXPECT_EQ(circuit.x, c.circuitX);
        EXPECT_EQ(circuit.y, c.y);
        EXPECT_EQ(code.x, c.codeX);
        EXPECT_EQ(code.y, c.y);
        if (c.stateX < 0) {
            EXPECT_EQ(ui::StateChoice(c.row), -1);
        } else {
            const ControlDef& state = Def().controls.at(ui::StateChoice(c.row));
            EXPECT_EQ(state.x, c.stateX);
            EXPECT_EQ(state.y, c.y);
        }
    }
}

// A wrong column or row index shows up as two controls on top of each other or a
// control outside the page.
TEST(Rows, ControlsOfAPageNeitherOverlapNorLeaveIt) {
    const ControlId tabs = ui::Tabs();
    const ControlDef& tab = Def().controls[tabs];
    const ControlDef& bar = Control("进度条1");
    const int barTop = bar.y - tab.y;  // the progress bar's top in the tab's coordinates
    std::map<int, std::vector<const ControlDef*>> pages;
    for (const auto& c : Def().controls)
        if (c.parent == tabs && c.visible) pages[c.page].push_back(&c);
    ASSERT_EQ(pages.size(), 8u);
    for (const auto& [page, controls] : pages) {
        SCOPED_TRACE("page " + Num(page));
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const ControlDef& a = *controls[i];
            EXPECT_TRUE(a.x >= 0 && a.y >= 20 && a.x + a.w <= tab.w && a.y + a.h <= barTop) << a.name;
            for (std::size_t j = i + 1; j < controls.size(); ++j) {
                const ControlDef& b = *controls[j];
                const bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
                EXPECT_TRUE(apart) << a.name << " overlaps " << b.name;
            }
        }
    }
}

// ---- names ----

TEST(Names, UniqueAndFoundByName) {
    std::set<std::string> seen;
    for (ControlId id = 0; id < static_cast<ControlId>(Def().controls.size()); ++id) {
        const std::string& name = Def().controls[id].name;
        EXPECT_FALSE(name.empty()) << id;
        EXPECT_TRUE(seen.insert(name).second) << "doubled: " << name;
        EXPECT_EQ(ui::Find(name), id) << name;
    }
    EXPECT_EQ(ui::Find(""), -1);
    EXPECT_EQ(ui::Find("编辑框"), -1);
    EXPECT_EQ(ui::Find("按钮0010"), -1);
}

TEST(Names, WellKnownAccessors) {
    const std::pair<ControlId, const char*> cases[] = {
        {ui::MainWindowId(), "MainWindow"},
        {ui::PortNumberBox(), "编辑框1"},
        {ui::BaudRateBox(), "编辑框2"},
        {ui::PortButton(), "按钮1"},
        {ui::ClearLogButton(), "按钮3"},
        {ui::TopmostCheckBox(), "选择框3"},
        {ui::SerialPort(), "端口1"},
        {ui::ReceiveLog(), "编辑框4"},
        {ui::ReplyBuffer(), "编辑框3"},
        {ui::ReplyTimer(), "时钟1"},
        {ui::HelpTimer(), "时钟2"},
        {ui::StatusBar(), "状态条1"},
        {ui::Tabs(), "选择夹1"},
        {ui::ProgressBar(), "进度条1"},
        {ui::FileDialog(), "通用对话框1"},
        {ui::InstructionsBox(), "超级编辑框1"},
        {ui::ModuleBaudChoice(), "组合框1"},
        {ui::BusIntervalChoice(), "组合框2"},
        {ui::BusModeChoice(), "组合框3"},
        {ui::CurtainCountChoice(), "组合框4"},
        {ui::SwitchCountChoice(), "组合框5"},
        {ui::ReportKindChoice(), "组合框6"},
        {ui::ReportChannelChoice(), "组合框7"},
        {ui::ReportStateChoice(), "组合框8"},
    };
    for (const auto& [id, name] : cases) {
        ASSERT_GE(id, 0) << name;
        EXPECT_EQ(Def().controls[id].name, name);
    }
    EXPECT_EQ(ui::MainWindowId(), 0);
}

// ---- window and panels ----

TEST(Window, CaptionSizeAndEvents) {
    const ControlDef& w = Def().controls.at(0);
    EXPECT_EQ(w.name, "MainWindow");
    EXPECT_EQ(w.type, ControlType::Window);
    EXPECT_EQ(w.text, "QLB控制中心配置程序_V1.3   ");
    EXPECT_EQ(w.text.size(), 27u);  // GBK: eight Chinese characters of two bytes
    EXPECT_EQ(w.text.substr(24), "   ");
    EXPECT_EQ(w.w, 1080);
    EXPECT_EQ(w.h, 700);
    EXPECT_EQ(Def().windowWidth, 1080);
    EXPECT_EQ(Def().windowHeight, 700);
    ASSERT_EQ(w.events.size(), 2u);
    EXPECT_EQ(w.events[0].kind, EventKind::WindowCreated);
    EXPECT_EQ(w.events[0].handler, "OnWindowCreated");
    EXPECT_EQ(w.events[1].kind, EventKind::WindowDestroying);
    EXPECT_EQ(w.events[1].handler, "OnWindowDestroying");
    for (std::size_t i = 1; i < Def().controls.size(); ++i)
        EXPECT_NE(Def().controls[i].type, ControlType::Window) << Def().controls[i].name;
}

struct Placed {
    const char* name;
    ControlType type;
    const char* parent;
    int x, y, w, h;
    const char* text;
};

TEST(Window, PanelControls) {
    const Placed cases[] = {
        {"分组框2", ControlType::GroupBox, "MainWindow", 0, 0, 184, 152, "串口"},
        {"分组框1", ControlType::GroupBox, "MainWindow", 184, 0, 512, 152, "接收\\反馈"},
        {"分组框4", ControlType::GroupBox, "MainWindow", 704, 0, 360, 152, "配置"},
        {"分组框3", ControlType::GroupBox, "MainWindow", 0, 160, 1072, 492, "学习区-填入十六进制数据"},
        {"透明标签1", ControlType::TransLabel, "分组框2", 14, 33, 43, 16, "端口号："},
        {"编辑框1", ControlType::EditBox, "分组框2", 62, 29, 98, 22, "1"},
        {"透明标签2", ControlType::TransLabel, "分组框2", 14, 64, 48, 16, "波特率："},
        {"编辑框2", ControlType::EditBox, "分组框2", 62, 61, 98, 21, "9600"},
        {"按钮1", ControlType::Button, "分组框2", 14, 91, 70, 30, "启动"},
        {"按钮3", ControlType::Button, "分组框2", 98, 91, 70, 30, "清空→"},
        {"选择框3", ControlType::CheckBox, "分组框2", 12, 125, 120, 20, "在所有窗口最前端"},
        {"编辑框4", ControlType::EditBox, "分组框1", 8, 13, 488, 129, ""},
        {"按钮003", ControlType::Button, "分组框4", 8, 16, 72, 35, "打开文件"},
        {"按钮004", ControlType::Button, "分组框4", 93, 16, 72, 35, "另存文件"},
        {"组合框6", ControlType::ComboBox, "分组框4", 176, 16, 50, 20, ""},
        {"组合框7", ControlType::ComboBox, "分组框4", 230, 16, 64, 20, ""},
        {"组合框8", ControlType::ComboBox, "分组框4", 299, 16, 50, 20, ""},
        {"按钮7", ControlType::Button, "分组框4", 176, 40, 176, 20, "上报云端"},
        {"组合框5", ControlType::ComboBox, "分组框4", 184, 74, 88, 20, ""},
        {"按钮23", ControlType::Button, "分组框4", 276, 74, 72, 20, "设开关数量"},
        {"组合框4", ControlType::ComboBox, "分组框4", 184, 100, 88, 20, ""},
        {"按钮22", ControlType::Button, "分组框4", 276, 100, 72, 20, "设窗帘数量"},
        {"组合框3", ControlType::ComboBox, "分组框4", 8, 100, 88, 20, ""},
        {"按钮8", ControlType::Button, "分组框4", 100, 100, 72, 20, "总线模式"},
        {"组合框2", ControlType::ComboBox, "分组框4", 184, 125, 88, 20, ""},
        {"按钮006", ControlType::Button, "分组框4", 276, 125, 72, 20, "多数据间隔"},
        {"组合框1", ControlType::ComboBox, "分组框4", 8, 125, 88, 20, ""},
        {"按钮005", ControlType::Button, "分组框4", 100, 125, 72, 20, "设置波特率"},
        {"选择夹1", ControlType::Tab, "分组框3", 7, 16, 1060, 472, ""},
        {"进度条1", ControlType::ProcessBar, "分组框3", 7, 477, 1050, 10, ""},
        {"超级编辑框1", ControlType::RichEdit, "选择夹1", 4, 24, 736, 408, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ControlDef& d = Control(c.name);
        EXPECT_EQ(d.type, c.type);
        EXPECT_EQ(d.parent, ui::Find(c.parent));
        EXPECT_EQ(d.x, c.x);
        EXPECT_EQ(d.y, c.y);
        EXPECT_EQ(d.w, c.w);
        EXPECT_EQ(d.h, c.h);
        if (c.text) {
            EXPECT_EQ(d.text, c.text);
        }
        EXPECT_TRUE(d.visible);
    }
    EXPECT_EQ(std::string("接收\\反馈").find('\\'), 4u);  // the backslash really is in the caption
}

TEST(Window, ControlProperties) {
    for (const char* name : {"编辑框1", "编辑框2"}) {
        const ControlDef& c = Control(name);
        EXPECT_TRUE(c.centred) << name;
        EXPECT_FALSE(c.multiLine || c.upperCase || c.readOnly) << name;
        EXPECT_TRUE(c.border) << name;
    }
    const ControlDef& log = Control("编辑框4");
    EXPECT_TRUE(log.multiLine);
    EXPECT_EQ(log.maxBytes, 20000u);
    EXPECT_FALSE(log.readOnly || log.centred || log.upperCase);

    const ControlDef& buffer = Control("编辑框3");
    EXPECT_EQ(buffer.type, ControlType::EditBox);
    EXPECT_FALSE(buffer.visible || buffer.multiLine || buffer.tabStop);
    EXPECT_TRUE(buffer.text.empty());
    EXPECT_EQ(buffer.maxBytes, 0u);

    EXPECT_EQ(Control("分组框3").textColor, 0xFF0000);
    for (const char* name : {"分组框1", "分组框2", "分组框4"}) EXPECT_NE(Control(name).textColor, 0xFF0000) << name;

    const ControlDef& help = Control("超级编辑框1");
    EXPECT_EQ(help.parent, ui::Tabs());
    EXPECT_EQ(help.page, 7);
    EXPECT_TRUE(help.readOnly && help.multiLine);
    EXPECT_FALSE(help.border);
    EXPECT_EQ(help.backgroundColor, 0xECECEC);
    EXPECT_EQ(Def().instructionsFont, "SimSun");
    EXPECT_EQ(Def().instructionsPointSize, 9);

    for (const char* name : {"时钟1", "时钟2"}) {
        const ControlDef& t = Control(name);
        EXPECT_EQ(t.type, ControlType::Timer) << name;
        EXPECT_EQ(t.interval, 0) << name;
    }
    const ControlDef& port = Control("端口1");
    EXPECT_EQ(port.type, ControlType::SerialPort);
    EXPECT_EQ(port.portNumber, 1);
    EXPECT_EQ(port.baudRate, 9600);
    EXPECT_EQ(port.dataBits, 8);
    EXPECT_EQ(port.stopBits, 1);
    EXPECT_EQ(port.parity, 0);
    EXPECT_EQ(Control("通用对话框1").type, ControlType::CommonDlg);
    EXPECT_EQ(Def().dialogFilter, "配置文件(*.zxqlb)|*.zxqlb");

    const ControlDef& status = Control("状态条1");
    EXPECT_EQ(status.type, ControlType::StatusBar);
    EXPECT_EQ(status.text, "状态：");
    EXPECT_EQ(status.parent, 0);
    EXPECT_EQ(Def().statusPartWidth, 354);

    const std::vector<std::string> pages = {"开关学习区1", "开关学习区2", "开关学习区3", "开关学习区4",
                                            "窗帘学习区1", "窗帘学习区2", "场景学习区1", "使用说明"};
    EXPECT_EQ(Def().pageCaptions, pages);
    EXPECT_EQ(Control("选择夹1").selection, 0);  // page 0 until start-up picks the instructions
}

// Every control is visible and a tab stop exactly as the window's rules say: only the
// reply buffer and the window-less controls are hidden; visible edit boxes, choices,
// buttons and the check box take the focus, nothing else does.
TEST(Window, VisibilityTabStopsAndContainers) {
    const std::set<std::string> hidden = {"编辑框3", "时钟1", "时钟2", "端口1", "通用对话框1"};
    const int count = static_cast<int>(Def().controls.size());
    for (int id = 0; id < count; ++id) {
        const ControlDef& c = Def().controls[id];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.visible, hidden.count(c.name) == 0);
        const bool focusable = c.type == ControlType::EditBox || c.type == ControlType::ComboBox ||
                               c.type == ControlType::Button || c.type == ControlType::CheckBox;
        EXPECT_EQ(c.tabStop, focusable && c.visible);
        if (id == 0) continue;
        ASSERT_TRUE(c.parent >= 0 && c.parent < id);  // containers come before what they hold
        const ControlType parentType = Def().controls[c.parent].type;
        EXPECT_TRUE(parentType == ControlType::Window || parentType == ControlType::GroupBox ||
                    parentType == ControlType::Tab);
        if (parentType == ControlType::Tab)
            EXPECT_TRUE(c.page >= 0 && c.page < 8);
        else
            EXPECT_EQ(c.page, -1);
    }
}

// ---- choice lists ----

struct ChoiceCase {
    const char* name;
    std::size_t size;
    int selection;
    const char* selected;
    const char* first;
    const char* last;
};

TEST(ChoiceLists, ConfigurationPanel) {
    const ChoiceCase cases[] = {
        {"组合框1", 3, 0, "9600", "9600", "115200"},
        {"组合框2", 255, 30, "1E", "00", "FE"},
        {"组合框3", 2, 0, "自定义模式", "自定义模式", "透传模式"},
        {"组合框4", 65, 8, "08", "00", "40"},
        {"组合框5", 65, 16, "10", "00", "40"},
        {"组合框6", 3, 0, "开关", "开关", "场景"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ControlDef& d = Control(c.name);
        const auto& items = Items(d);
        ASSERT_EQ(items.size(), c.size);
        EXPECT_EQ(d.selection, c.selection);
        EXPECT_EQ(items[d.selection], c.selected);
        EXPECT_EQ(items.front(), c.first);
        EXPECT_EQ(items.back(), c.last);
    }
    const auto& hex = Items(Control("组合框2"));
    for (std::size_t i = 0; i < hex.size(); ++i) {
        static const char digits[] = "0123456789ABCDEF";
        const std::string expected{digits[i / 16], digits[i % 16]};
        EXPECT_EQ(hex[i], expected);
    }
    EXPECT_EQ(Items(Control("组合框6"))[1], "窗帘");
    for (const char* name : {"组合框7", "组合框8"}) {
        EXPECT_EQ(Control(name).itemList, -1) << name;
        EXPECT_EQ(Control(name).selection, -1) << name;
    }
    EXPECT_EQ(Control("组合框4").itemList, Control("组合框5").itemList);
}

// The rows share their lists rather than holding hundreds of copies.
TEST(ChoiceLists, RowsShareLists) {
    std::set<int> lists;
    for (int row = 1; row <= ui::kRows; ++row) {
        lists.insert(Def().controls[ui::CircuitChoice(row)].itemList);
        if (ui::StateChoice(row) >= 0) lists.insert(Def().controls[ui::StateChoice(row)].itemList);
    }
    EXPECT_EQ(lists.size(), 5u);
    EXPECT_LE(Def().itemLists.size(), 12u);
}

// ---- buttons and events ----

TEST(Buttons, DeviceButtonsInOrder) {
    const std::pair<const char*, const char*> expected[] = {
        {"按钮001", "本页写入模块"},   {"按钮9", "本页写入模块"},      {"按钮12", "本页写入模块"},
        {"按钮15", "本页写入模块"},    {"按钮17", "本页写入模块"},     {"按钮19", "本页写入模块"},
        {"按钮21", "本页写入模块"},    {"按钮002", "擦除模块学习区1"}, {"按钮10", "擦除模块学习区2"},
        {"按钮11", "擦除模块学习区3"}, {"按钮14", "擦除模块学习区4"},  {"按钮16", "擦除模块学习区5"},
        {"按钮18", "擦除模块学习区6"}, {"按钮20", "擦除模块学习区7"},  {"按钮005", "设置波特率"},
        {"按钮8", "总线模式"},         {"按钮006", "多数据间隔"},      {"按钮22", "设窗帘数量"},
        {"按钮23", "设开关数量"},      {"按钮7", "上报云端"},
    };
    const auto& buttons = ui::DeviceButtons();
    ASSERT_EQ(buttons.size(), 20u);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const ControlDef& c = Def().controls.at(buttons[i]);
        EXPECT_EQ(c.name, expected[i].first) << i;
        EXPECT_EQ(c.text, expected[i].second) << i;
        EXPECT_EQ(c.type, ControlType::Button) << i;
    }
    for (int area = 1; area <= 7; ++area) {
        EXPECT_EQ(ui::WriteButton(area), buttons[area - 1]);
        EXPECT_EQ(ui::EraseButton(area), buttons[6 + area]);
    }
    EXPECT_EQ(ui::WriteButton(0), -1);
    EXPECT_EQ(ui::EraseButton(8), -1);
}

TEST(Buttons, PageButtonsPlacesAndHandlers) {
    struct PageButton {
        const char* erase;
        const char* write;
        int eraseX, writeX, y;
    };
    const PageButton pages[] = {
        {"按钮002", "按钮001", 777, 902, 383}, {"按钮10", "按钮9", 777, 902, 383},  {"按钮11", "按钮12", 777, 902, 383},
        {"按钮14", "按钮15", 779, 904, 384},   {"按钮16", "按钮17", 782, 907, 384}, {"按钮18", "按钮19", 782, 907, 384},
        {"按钮20", "按钮21", 782, 907, 384},
    };
    for (int page = 0; page < 7; ++page) {
        SCOPED_TRACE("page " + Num(page));
        const auto& p = pages[page];
        const ControlDef& erase = Control(p.erase);
        const ControlDef& write = Control(p.write);
        for (const ControlDef* b : {&erase, &write}) {
            EXPECT_EQ(b->parent, ui::Tabs());
            EXPECT_EQ(b->page, page);
            EXPECT_EQ(b->w, 100);
            EXPECT_EQ(b->h, 35);
            EXPECT_EQ(b->y, p.y);
            ASSERT_EQ(b->events.size(), 1u);
            EXPECT_EQ(b->events[0].kind, EventKind::ButtonClicked);
        }
        EXPECT_EQ(erase.x, p.eraseX);
        EXPECT_EQ(write.x, p.writeX);
        EXPECT_EQ(erase.events[0].handler, "OnEraseArea" + Num(page + 1) + "Clicked");
        EXPECT_EQ(write.events[0].handler, "OnWriteArea" + Num(page + 1) + "Clicked");
    }
}

TEST(Events, BindingsUseKnownHandlersOnce) {
    std::set<std::string> known = {
        "OnWindowCreated",
        "OnWindowDestroying",
        "OnPortButtonClicked",
        "OnClearLogClicked",
        "OnTopmostClicked",
        "OnByteReceived",
        "OnReplyTimerTick",
        "OnHelpTimerTick",
        "OnOpenFileClicked",
        "OnSaveFileAsClicked",
        "OnReportKindListClosed",
        "OnReportToCloudClicked",
        "OnSetSwitchPanelCountClicked",
        "OnSetCurtainPanelCountClicked",
        "OnSetBusModeClicked",
        "OnSetBusIntervalClicked",
        "OnSetBaudRateClicked",
    };
    for (int area = 1; area <= 7; ++area) {
        known.insert("OnWriteArea" + Num(area) + "Clicked");
        known.insert("OnEraseArea" + Num(area) + "Clicked");
    }
    ASSERT_EQ(known.size(), 31u);

    std::map<std::string, std::string> boundTo;  // handler -> control
    for (const auto& c : Def().controls) {
        for (const auto& e : c.events) {
            SCOPED_TRACE(c.name + " -> " + e.handler);
            EXPECT_TRUE(known.count(e.handler));
            EXPECT_TRUE(boundTo.emplace(e.handler, c.name).second) << "bound twice";
            switch (c.type) {
                case ControlType::Window:
                    EXPECT_TRUE(e.kind == EventKind::WindowCreated || e.kind == EventKind::WindowDestroying);
                    break;
                case ControlType::Button:
                    EXPECT_EQ(e.kind, EventKind::ButtonClicked);
                    break;
                case ControlType::CheckBox:
                    EXPECT_EQ(e.kind, EventKind::CheckBoxClicked);
                    break;
                case ControlType::ComboBox:
                    EXPECT_EQ(e.kind, EventKind::ComboListClosed);
                    break;
                case ControlType::Timer:
                    EXPECT_EQ(e.kind, EventKind::TimerTick);
                    break;
                case ControlType::SerialPort:
                    EXPECT_EQ(e.kind, EventKind::ByteReceived);
                    break;
                default:
                    ADD_FAILURE() << "control type without events";
            }
        }
    }
    EXPECT_EQ(boundTo.size(), known.size());

    const std::map<std::string, std::string> fixed = {
        {"OnWindowCreated", "MainWindow"},
        {"OnWindowDestroying", "MainWindow"},
        {"OnPortButtonClicked", "按钮1"},
        {"OnClearLogClicked", "按钮3"},
        {"OnTopmostClicked", "选择框3"},
        {"OnByteReceived", "端口1"},
        {"OnReplyTimerTick", "时钟1"},
        {"OnHelpTimerTick", "时钟2"},
        {"OnOpenFileClicked", "按钮003"},
        {"OnSaveFileAsClicked", "按钮004"},
        {"OnReportKindListClosed", "组合框6"},
        {"OnReportToCloudClicked", "按钮7"},
        {"OnSetSwitchPanelCountClicked", "按钮23"},
        {"OnSetCurtainPanelCountClicked", "按钮22"},
        {"OnSetBusModeClicked", "按钮8"},
        {"OnSetBusIntervalClicked", "按钮006"},
        {"OnSetBaudRateClicked", "按钮005"},
    };
    for (const auto& [handler, control] : fixed) EXPECT_EQ(boundTo[handler], control) << handler;
}

// ---- instructions ----

TEST(Instructions, TwelveLinesEachFollowedByAnEmptyLine) {
    const std::string& text = Control("超级编辑框1").text;
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n\r\n", pos);
        ASSERT_NE(end, std::string::npos) << "text does not end with an empty line";
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 4;
    }
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "基础：" + std::string(109, ' '));
    EXPECT_EQ(lines[3], "重要：");
    EXPECT_EQ(lines[1].substr(0, 3), "1、");
    EXPECT_EQ(lines[11], "6、建议填写好所有学习指令后，一次性写入模块；");
    // Sentences broken across lines 5/6 and 7/8 stay broken where they were.
    EXPECT_EQ(lines[5], "可加载数量还跟挂靠的网关有一定关系；");
    EXPECT_EQ(lines[7], "会将对应状态上报到云端；");
    for (const auto& line : lines) {
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
        EXPECT_EQ(line.find('"'), std::string::npos) << "ASCII quote in " << line;
    }
    // Full-width quotation marks, GBK A1B0 and A1B1.
    EXPECT_NE(lines[1].find("\xA1\xB0我的电脑\xA1\xB1"), std::string::npos);
    EXPECT_NE(lines[9].find("\xA1\xB0上报云端\xA1\xB1"), std::string::npos);
}

}  // namespace
