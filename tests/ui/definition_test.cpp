// The window definition checked against its rules: how rows are numbered, named and laid
// out, what every control starts with, and how events are bound. The tables of names,
// places and captions themselves are not typed in again here: the behaviour tests use
// them through the window.
#include "ui/definition.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/named_cases.h"

namespace {

using platform::EventKind;
using ui::ControlDef;
using ui::ControlId;
using ui::ControlType;

const ui::Definition& Def() { return ui::MainWindow(); }

const ControlDef& At(ControlId id) { return Def().controls.at(static_cast<std::size_t>(id)); }

const std::vector<std::string>& Items(const ControlDef& c) {
    static const std::vector<std::string> none;
    if (c.itemList < 0) return none;
    return Def().itemLists.at(static_cast<std::size_t>(c.itemList));
}

std::string Num(int n) { return std::to_string(n); }

// ---- rows ----

// Points of the numbering: entry i of area k is row 41(k - 1) + i, and its controls carry
// the row's number, the code box's 100 more.
struct RowPoint {
    const char* name;
    int area, entry, row;
    const char* circuit;
    const char* state;  // nullptr: the row has none
    const char* code;
};

class RowNumbering : public ::testing::TestWithParam<RowPoint> {};

TEST_P(RowNumbering, NamesTheRowsControlsOnItsAreasPage) {
    const RowPoint& c = GetParam();
    EXPECT_EQ(ui::RowOf(c.area, c.entry), c.row);
    ASSERT_GE(ui::Find(c.circuit), 0);
    ASSERT_GE(ui::Find(c.code), 0);
    EXPECT_EQ(ui::CircuitChoice(c.row), ui::Find(c.circuit));
    EXPECT_EQ(ui::CodeBox(c.row), ui::Find(c.code));
    if (c.state) {
        ASSERT_GE(ui::Find(c.state), 0);
        EXPECT_EQ(ui::StateChoice(c.row), ui::Find(c.state));
        EXPECT_EQ(At(ui::StateChoice(c.row)).page, c.area - 1);
    } else {
        EXPECT_EQ(ui::StateChoice(c.row), -1);
    }
    EXPECT_EQ(At(ui::CircuitChoice(c.row)).page, c.area - 1);
    EXPECT_EQ(At(ui::CodeBox(c.row)).page, c.area - 1);
}

const RowPoint kRowPoints[] = {
    {"FirstRow", 1, 1, 1, "组合框D1", "组合框Z1", "编辑框101"},
    {"LastOfArea1", 1, 41, 41, "组合框D41", "组合框Z41", "编辑框141"},
    {"FirstOfArea2", 2, 1, 42, "组合框D42", "组合框Z42", "编辑框142"},
    {"MiddleOfArea4", 4, 20, 143, "组合框D143", "组合框Z143", "编辑框243"},
    {"FirstCurtainRow", 5, 1, 165, "组合框D165", "组合框Z165", "编辑框265"},
    {"FirstOfArea6", 6, 1, 206, "组合框D206", "组合框Z206", "编辑框306"},
    {"SecondOfArea6", 6, 2, 207, "组合框D207", "组合框Z207", "编辑框307"},
    {"LastStateChoice", 6, 41, 246, "组合框D246", "组合框Z246", "编辑框346"},
    {"FirstSceneRow", 7, 1, 247, "组合框D247", nullptr, "编辑框347"},
    {"LastRow", 7, 41, 287, "组合框D287", nullptr, "编辑框387"},
};

INSTANTIATE_TEST_SUITE_P(Points, RowNumbering, ::testing::ValuesIn(kRowPoints), named_cases::ByName());

std::vector<std::string> StateItems(int area) {
    switch (area) {
        case 2:
            return {"关", "开", "翻转", "点动", "场景"};
        case 5:
        case 6:
            return {"开", "停", "关"};
        case 7:
            return {};
        default:
            return {"关", "开"};
    }
}

// A row control of the given type on the given page of the tab control, reacting to nothing.
void ExpectRowControl(ControlId id, ControlType type, int page) {
    ASSERT_GE(id, 0);
    const ControlDef& c = At(id);
    EXPECT_EQ(c.type, type);
    EXPECT_EQ(c.parent, ui::Tabs());
    EXPECT_EQ(c.page, page);
    EXPECT_TRUE(c.events.empty());
}

// Every row starts as the window's initial state says: code empty, circuit "禁用", state
// at index 1 ("开" on switch pages, "停" on curtain pages), and no row control reacts to
// anything on its own.
TEST(Rows, EveryRowStartsWithItsAreasListsAndValues) {
    for (int area = 1; area <= ui::kAreas; ++area) {
        for (int entry = 1; entry <= ui::kEntriesPerArea; ++entry) {
            const int row = ui::RowOf(area, entry);
            SCOPED_TRACE("row " + Num(row));
            const int page = area - 1;

            ExpectRowControl(ui::CodeBox(row), ControlType::EditBox, page);
            if (HasFatalFailure()) return;
            const ControlDef& code = At(ui::CodeBox(row));
            EXPECT_TRUE(code.text.empty());
            EXPECT_TRUE(code.upperCase);
            EXPECT_FALSE(code.multiLine || code.readOnly);
            EXPECT_EQ(code.maxBytes, 0u);  // the 98-digit limit is the write's test, not the box's

            ExpectRowControl(ui::CircuitChoice(row), ControlType::ComboBox, page);
            if (HasFatalFailure()) return;
            const ControlDef& circuit = At(ui::CircuitChoice(row));
            const auto& circuits = Items(circuit);
            ASSERT_EQ(circuits.size(), area == 7 ? 33u : 65u);
            EXPECT_EQ(circuits.front(), "禁用");
            EXPECT_EQ(circuits[1], area == 7 ? "0号" : "第1路");
            EXPECT_EQ(circuits.back(), area == 7 ? "31号" : "第64路");
            EXPECT_EQ(circuit.selection, 0);
            EXPECT_EQ(circuit.y, code.y);
            EXPECT_LT(circuit.x, code.x);

            if (area == 7) {
                EXPECT_EQ(ui::StateChoice(row), -1);
                continue;
            }
            ExpectRowControl(ui::StateChoice(row), ControlType::ComboBox, page);
            if (HasFatalFailure()) return;
            const ControlDef& state = At(ui::StateChoice(row));
            const auto& states = Items(state);
            EXPECT_EQ(states, StateItems(area));
            ASSERT_EQ(state.selection, 1);
            EXPECT_EQ(states[1], area <= 4 ? "开" : "停");
            EXPECT_EQ(state.y, code.y);
            EXPECT_TRUE(circuit.x < state.x && state.x < code.x);
        }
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
    EXPECT_EQ(ui::StateChoice(247), -1);
    EXPECT_EQ(ui::Find("组合框Z247"), -1);
    EXPECT_EQ(ui::Find("组合框D288"), -1);
    EXPECT_EQ(ui::Find("编辑框388"), -1);
    EXPECT_EQ(ui::Find("编辑框100"), -1);
}

// The 41 rows of a page fill three columns from the top: entries 1 to 16, 17 to 32 and 33
// to 41, one row every 25 pixels.
TEST(Rows, FillThreeColumnsFromTheTop) {
    auto code = [](int area, int entry) -> const ControlDef& { return At(ui::CodeBox(ui::RowOf(area, entry))); };
    auto circuit = [](int area, int entry) -> const ControlDef& {
        return At(ui::CircuitChoice(ui::RowOf(area, entry)));
    };
    for (int area = 1; area <= ui::kAreas; ++area) {
        SCOPED_TRACE("area " + Num(area));
        const int y0 = code(area, 1).y;
        for (int entry = 1; entry <= ui::kEntriesPerArea; ++entry) {
            const bool columnTop = (entry - 1) % 16 == 0;
            if (columnTop) {
                EXPECT_EQ(code(area, entry).y, y0) << "entry " << entry;
            } else {
                EXPECT_EQ(code(area, entry).y, code(area, entry - 1).y + 25) << "entry " << entry;
                EXPECT_EQ(circuit(area, entry).x, circuit(area, entry - 1).x) << "entry " << entry;
            }
        }
        EXPECT_EQ(code(area, 16).y, y0 + 375);
        EXPECT_EQ(code(area, 41).y, y0 + 200);
        // Columns left to right, each clear of the one before.
        EXPECT_GE(circuit(area, 17).x, code(area, 1).x + code(area, 1).w);
        EXPECT_GE(circuit(area, 33).x, code(area, 17).x + code(area, 17).w);
    }
    // The scene page has no state choices, yet its code boxes stand where the curtain pages' do.
    EXPECT_EQ(code(7, 1).x, code(5, 1).x);
    EXPECT_EQ(code(7, 1).x, code(6, 1).x);
}

// A wrong column or row index shows up as two controls on top of each other or a
// control outside the page.
TEST(Rows, ControlsOfAPageNeitherOverlapNorLeaveIt) {
    const ControlId tabs = ui::Tabs();
    const ControlDef& tab = At(tabs);
    const ControlDef& bar = At(ui::ProgressBar());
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
        const std::string& name = At(id).name;
        EXPECT_FALSE(name.empty()) << id;
        EXPECT_TRUE(seen.insert(name).second) << "doubled: " << name;
        EXPECT_EQ(ui::Find(name), id) << name;
    }
    EXPECT_EQ(ui::Find(""), -1);
    EXPECT_EQ(ui::Find("编辑框"), -1);
    EXPECT_EQ(ui::Find("按钮0010"), -1);
}

// ---- window and panels ----

// Every control is visible and a tab stop exactly as the window's rules say: only the
// reply buffer and the window-less controls are hidden; visible edit boxes, choices,
// buttons and the check box take the focus, nothing else does. The window is control 0
// and holds everything, directly or through a container defined before what it holds.
TEST(Window, VisibilityTabStopsAndContainers) {
    ASSERT_EQ(ui::MainWindowId(), 0);
    EXPECT_EQ(At(0).type, ControlType::Window);
    const std::set<ControlId> hidden = {ui::ReplyBuffer(), ui::ReplyTimer(), ui::HelpTimer(), ui::SerialPort(),
                                        ui::FileDialog()};
    const int count = static_cast<int>(Def().controls.size());
    for (int id = 0; id < count; ++id) {
        const ControlDef& c = At(id);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.visible, hidden.count(id) == 0);
        const bool focusable = c.type == ControlType::EditBox || c.type == ControlType::ComboBox ||
                               c.type == ControlType::Button || c.type == ControlType::CheckBox;
        EXPECT_EQ(c.tabStop, focusable && c.visible);
        if (id == 0) continue;
        EXPECT_NE(c.type, ControlType::Window);
        ASSERT_TRUE(c.parent >= 0 && c.parent < id);
        const ControlType parentType = At(c.parent).type;
        EXPECT_TRUE(parentType == ControlType::Window || parentType == ControlType::GroupBox ||
                    parentType == ControlType::Tab);
        if (parentType == ControlType::Tab)
            EXPECT_TRUE(c.page >= 0 && c.page < 8);
        else
            EXPECT_EQ(c.page, -1);
    }
}

// ---- choice lists ----

struct InitialChoice {
    const char* name;
    ControlId (*choice)();
    std::size_t items;
    const char* shown;
};

class ConfigurationChoice : public ::testing::TestWithParam<InitialChoice> {};

TEST_P(ConfigurationChoice, StartsOnItsInitialItem) {
    const InitialChoice& c = GetParam();
    ASSERT_GE(c.choice(), 0);
    const ControlDef& d = At(c.choice());
    const auto& items = Items(d);
    ASSERT_EQ(items.size(), c.items);
    ASSERT_GE(d.selection, 0);
    EXPECT_EQ(items.at(static_cast<std::size_t>(d.selection)), c.shown);
}

const InitialChoice kInitialChoices[] = {
    {"ModuleBaudRate", ui::ModuleBaudChoice, 3, "9600"}, {"BusInterval", ui::BusIntervalChoice, 255, "1E"},
    {"BusMode", ui::BusModeChoice, 2, "自定义模式"},     {"CurtainCount", ui::CurtainCountChoice, 65, "08"},
    {"SwitchCount", ui::SwitchCountChoice, 65, "10"},    {"ReportKind", ui::ReportKindChoice, 3, "开关"},
};

INSTANTIATE_TEST_SUITE_P(Panel, ConfigurationChoice, ::testing::ValuesIn(kInitialChoices), named_cases::ByName());

// Item i of the interval and count lists is i as two upper-case hex digits: the settings
// send the item's text as it stands.
TEST(ChoiceLists, HexListsHoldTheirIndexAsTwoDigits) {
    for (ControlId choice : {ui::BusIntervalChoice(), ui::CurtainCountChoice(), ui::SwitchCountChoice()}) {
        const auto& items = Items(At(choice));
        SCOPED_TRACE(At(choice).name);
        ASSERT_GE(items.size(), 65u);
        EXPECT_EQ(items[0], "00");
        EXPECT_EQ(items[9], "09");
        EXPECT_EQ(items[10], "0A");
        EXPECT_EQ(items[15], "0F");
        EXPECT_EQ(items[16], "10");
        EXPECT_EQ(items[64], "40");
    }
    EXPECT_EQ(Items(At(ui::BusIntervalChoice())).back(), "FE");
}

TEST(ChoiceLists, ReportChoicesStartEmpty) {
    for (ControlId choice : {ui::ReportChannelChoice(), ui::ReportStateChoice()}) {
        EXPECT_TRUE(Items(At(choice)).empty()) << At(choice).name;
        EXPECT_EQ(At(choice).selection, -1) << At(choice).name;
    }
}

// The rows share their lists rather than holding hundreds of copies.
TEST(ChoiceLists, RowsShareLists) {
    std::set<int> lists;
    for (int row = 1; row <= ui::kRows; ++row) {
        lists.insert(At(ui::CircuitChoice(row)).itemList);
        if (ui::StateChoice(row) >= 0) lists.insert(At(ui::StateChoice(row)).itemList);
    }
    EXPECT_EQ(lists.size(), 5u);
    EXPECT_LE(Def().itemLists.size(), 12u);
}

// ---- buttons and events ----

TEST(Buttons, DeviceButtonsAreTheTwentyThatNeedThePort) {
    std::vector<std::string> expected(7, "本页写入模块");
    for (int area = 1; area <= 7; ++area) expected.push_back("擦除模块学习区" + Num(area));
    for (const char* caption : {"设置波特率", "总线模式", "多数据间隔", "设窗帘数量", "设开关数量", "上报云端"})
        expected.push_back(caption);

    const auto& buttons = ui::DeviceButtons();
    ASSERT_EQ(buttons.size(), expected.size());
    std::set<ControlId> distinct(buttons.begin(), buttons.end());
    EXPECT_EQ(distinct.size(), buttons.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        ASSERT_GE(buttons[i], 0) << i;
        EXPECT_EQ(At(buttons[i]).type, ControlType::Button) << i;
        EXPECT_EQ(At(buttons[i]).text, expected[i]) << i;
    }
    for (int area = 1; area <= 7; ++area) {
        EXPECT_EQ(ui::WriteButton(area), buttons[static_cast<std::size_t>(area - 1)]);
        EXPECT_EQ(ui::EraseButton(area), buttons[static_cast<std::size_t>(6 + area)]);
    }
    EXPECT_EQ(ui::WriteButton(0), -1);
    EXPECT_EQ(ui::EraseButton(8), -1);
}

// Each learning page carries its area's erase button and, to its right, its write button,
// under the third column of rows.
TEST(Buttons, EachPageCarriesItsAreasTwoButtons) {
    for (int area = 1; area <= 7; ++area) {
        SCOPED_TRACE("area " + Num(area));
        const ControlDef& erase = At(ui::EraseButton(area));
        const ControlDef& write = At(ui::WriteButton(area));
        const ControlDef& lastCode = At(ui::CodeBox(ui::RowOf(area, 41)));
        const ControlDef& columnThree = At(ui::CircuitChoice(ui::RowOf(area, 33)));
        for (const ControlDef* b : {&erase, &write}) {
            EXPECT_EQ(b->parent, ui::Tabs());
            EXPECT_EQ(b->page, area - 1);
            EXPECT_GE(b->y, lastCode.y + lastCode.h);
            EXPECT_GE(b->x, columnThree.x);
            ASSERT_EQ(b->events.size(), 1u);
            EXPECT_EQ(b->events[0].kind, EventKind::ButtonClicked);
        }
        EXPECT_EQ(erase.y, write.y);
        EXPECT_LE(erase.x + erase.w, write.x);
        EXPECT_EQ(ui::HandlerName(erase.events[0].handler), "OnEraseArea" + Num(area) + "Clicked");
        EXPECT_EQ(ui::HandlerName(write.events[0].handler), "OnWriteArea" + Num(area) + "Clicked");
    }
}

// Every button and the check box is bound to its click, the window to its creation and
// destruction, each handler to one control only, and no control to an event its type
// cannot raise. That the wiring knows every handler is the app tests' business.
TEST(Events, EveryControlThatActsIsBoundOnceToAnEventOfItsType) {
    std::map<std::string, std::string> boundTo;  // handler -> control
    for (const auto& c : Def().controls) {
        SCOPED_TRACE(c.name);
        if (c.type == ControlType::Button || c.type == ControlType::CheckBox) {
            EXPECT_EQ(c.events.size(), 1u);
        }
        for (const auto& e : c.events) {
            const std::string handler(ui::HandlerName(e.handler));
            SCOPED_TRACE(handler);
            EXPECT_TRUE(boundTo.emplace(handler, c.name).second) << "bound twice";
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
    ASSERT_EQ(At(0).events.size(), 2u);
    EXPECT_NE(At(0).events[0].kind, At(0).events[1].kind);
    EXPECT_EQ(At(ui::SerialPort()).events.size(), 1u);
    EXPECT_EQ(At(ui::ReplyTimer()).events.size(), 1u);
    EXPECT_EQ(At(ui::ReportKindChoice()).events.size(), 1u);
}

// ---- instructions ----

TEST(Instructions, TwelveLinesEachFollowedByAnEmptyLine) {
    const std::string& text = At(ui::InstructionsBox()).text;
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n\r\n", pos);
        ASSERT_NE(end, std::string::npos) << "text does not end with an empty line";
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 4;
    }
    ASSERT_EQ(lines.size(), 12u);
    for (const auto& line : lines) {
        EXPECT_FALSE(line.empty());
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
        EXPECT_EQ(line.find('"'), std::string::npos) << "ASCII quote in " << line;
    }
    // Full-width quotation marks, GBK A1B0 and A1B1.
    EXPECT_NE(text.find("\xA1\xB0"), std::string::npos);
    EXPECT_NE(text.find("\xA1\xB1"), std::string::npos);
}

}  // namespace
