#include <string>
#include <vector>

#include "session/commands.h"
#include "link/hex.h"
#include "text/text.h"
#include "programming/command_support.h"
#include "programming/programming.h"
#include "ui/definition.h"

namespace programming {

using platform::Property;

namespace {

enum ReportKind { kSwitch = 0, kCurtain = 1, kScene = 2 };

int SelectionOf(Platform& p, platform::ControlId choice) {
    return platform::GetInt(p, choice, Property::ComboSelection);
}

std::string TextOf(Platform& p, platform::ControlId choice) {
    return platform::GetText(p, choice, Property::ComboText);
}

void FillChannels(Platform& p, int lastChannel) {
    const platform::ControlId channels = ui::ReportChannelChoice();
    p.ClearComboItems(channels);
    p.AddComboItem(channels, "禁用");
    for (int n = 1; n <= lastChannel; ++n) p.AddComboItem(channels, "第" + text::ToText(n) + "路");
}

void FillStates(Platform& p, const std::vector<std::string>& items) {
    const platform::ControlId states = ui::ReportStateChoice();
    p.ClearComboItems(states);
    for (const std::string& item : items) p.AddComboItem(states, item);
}

// Sends one report when the kind passes `test` on the choices as they are now. A channel
// or state choice without a selection has no byte to give (after every refill the state
// has none), so nothing is sent then and nothing is logged.
template <typename Test, typename Line>
void ReportIf(Platform& p, Test test, Line line) {
    const int kind = SelectionOf(p, ui::ReportKindChoice());
    const int channel = SelectionOf(p, ui::ReportChannelChoice());
    if (!test(kind, channel)) return;
    const int state = SelectionOf(p, ui::ReportStateChoice());
    if (channel < 0 || channel > 255 || state < 0 || state > 255) return;

    const std::string frame = "F1F2" + serial_link::ByteToHexPair(kind + 1) + serial_link::ByteToHexPair(channel) +
                              serial_link::ByteToHexPair(state) + "BF";
    if (serial_link::SendHexFrame(p, frame))
        detail::AppendLog(p, line(TextOf(p, ui::ReportChannelChoice()), TextOf(p, ui::ReportKindChoice()),
                                  TextOf(p, ui::ReportStateChoice())));
    else
        detail::ReportNotAllSent(p);
    session::Pause(p, 100);
}

}  // namespace

void OnReportKindListClosed(Platform& p) {
    switch (SelectionOf(p, ui::ReportKindChoice())) {
        case kSwitch:
            FillChannels(p, 64);
            FillStates(p, {"关", "开"});
            break;
        case kCurtain:
            FillChannels(p, 64);
            FillStates(p, {"开", "停", "关"});
            break;
        case kScene: {
            // A scene panel has one channel, chosen for the user; the state list holds the scenes.
            FillChannels(p, 1);
            platform::SetInt(p, ui::ReportChannelChoice(), Property::ComboSelection, 1);
            std::vector<std::string> scenes;
            for (int s = 0; s <= 31; ++s) scenes.push_back(text::ToText(s) + "号");
            FillStates(p, scenes);
            break;
        }
        default:
            break;
    }
}

void OnReportToCloudClicked(Platform& p) {
    // Two tests in turn, each on the choices read afresh: a kind changed during the first
    // report's pauses counts for the second.
    ReportIf(
        p, [](int kind, int channel) { return kind == kSwitch || (kind == kCurtain && channel != 0); },
        [](const std::string& channel, const std::string& kind, const std::string& state) {
            return "\r\n上报 " + channel + kind + "为 " + state + " 到云端\r\n";
        });
    ReportIf(
        p, [](int kind, int channel) { return kind == kScene && channel != 0; },
        [](const std::string& channel, const std::string& kind, const std::string& state) {
            return "\r\n上报 " + channel + kind + "面板为 " + state + "场景 到云端\r\n";
        });
}

}  // namespace programming
