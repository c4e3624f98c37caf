/*
 * Holds the conversions between the two kinds of property value and the text and selection rules
 * that both platforms apply, so each reads and clamps alike. GetText and GetInt go through the
 * virtual GetControlProperty and then AsText or AsInt, so a number read as text gives its decimal
 * text and a text read as a number goes through text::ToInteger.
 */
#include "platform/platform.h"

#include "text/gbk.h"
#include "text/text.h"

namespace platform {

std::string AsText(const PropertyValue& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    return text::ToText(std::get<int>(v));
}

int AsInt(const PropertyValue& v) {
    if (const auto* i = std::get_if<int>(&v)) return *i;
    return text::ToInteger(std::get<std::string>(v));
}

bool IsTextProperty(Property p) {
    switch (p) {
        case Property::WindowTitle:
        case Property::EditText:
        case Property::ButtonCaption:
        case Property::ComboText:
        case Property::DialogFileName:
        case Property::DialogDefaultExtension:
            return true;
        case Property::WindowTopmost:
        case Property::Disabled:
        case Property::CheckBoxChecked:
        case Property::ComboSelection:
        case Property::TimerInterval:
        case Property::TabCurrentPage:
        case Property::ProgressPosition:
        case Property::DialogKind:
        case Property::PortNumber:
        case Property::PortBaudRate:
        case Property::PortDataBits:
        case Property::PortStopBits:
        case Property::PortParityCheck:
            return false;
    }
    return false;
}

std::string GetText(Platform& p, ControlId c, Property prop) { return AsText(p.GetControlProperty(c, prop)); }

int GetInt(Platform& p, ControlId c, Property prop) { return AsInt(p.GetControlProperty(c, prop)); }

namespace rules {

// With 3 items a request of 5 gives 2 and 1 gives 1, while -7 gives -1; with no items every
// request gives -1.
int ClampSelection(int requested, int itemCount) {
    if (requested < 0 || itemCount <= 0) return -1;
    return requested >= itemCount ? itemCount - 1 : requested;
}

// Walks whole GBK characters from the start until the next one would pass the room. With 8 bytes
// held, a limit of 10 and "abc", the room is 2 and "ab" comes back.
std::string_view FitAppend(std::size_t currentBytes, std::string_view addition, std::size_t maxBytes) {
    if (maxBytes == 0) return addition;
    if (currentBytes >= maxBytes) return {};
    const std::size_t room = maxBytes - currentBytes;
    if (addition.size() <= room) return addition;
    std::size_t pos = 0;
    while (pos < addition.size()) {
        std::size_t len = gbk::CharLength(addition, pos);
        if (pos + len > room) break;
        pos += len;
    }
    // A CR whose LF does not fit is given back too, so the pair goes whole or not at all: room 3
    // and "ab\r\n" give "ab".
    if (pos > 0 && pos < addition.size() && addition[pos - 1] == '\r' && addition[pos] == '\n') --pos;
    return addition.substr(0, pos);
}

// The first pass stops at the first lone CR or LF; text with none comes back as an unchanged copy.
std::string CanonicalBreaks(std::string_view text) {
    // Received bytes are appended one by one: the usual text needs no copy made anew.
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        if (text[i] == '\n') break;
        if (text[i] == '\r') {
            if (i + 1 >= text.size() || text[i + 1] != '\n') break;
            ++i;
        }
    }
    if (i >= text.size()) return std::string(text);
    std::string out(text.substr(0, i));
    out.reserve(text.size() + 8);
    // From that point each CR LF, lone CR and lone LF is written as CR LF: "a\rb\nc" becomes
    // "a\r\nb\r\nc".
    for (; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        if (text[i] == '\r' || text[i] == '\n')
            out += "\r\n";
        else
            out += text[i];
    }
    return out;
}

}  // namespace rules
}  // namespace platform
