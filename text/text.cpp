#include "text/text.h"

#include <climits>

#include "text/gbk.h"

namespace text {

std::size_t TextLength(std::string_view text) { return text.size(); }

std::string MidText(std::string_view text, long start, long count) {
    if (start < 1 || count <= 0 || static_cast<std::size_t>(start) > text.size()) return {};
    return std::string(text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count)));
}

std::string LeftText(std::string_view text, long count) {
    if (count <= 0) return {};
    return std::string(text.substr(0, static_cast<std::size_t>(count)));
}

std::string RemoveAllBlanks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t len = gbk::CharLength(text, pos);
        std::string_view ch = text.substr(pos, len);
        if (ch != " " && ch != "\xA1\xA1") out.append(ch);
        pos += len;
    }
    return out;
}

namespace {

// One character folded to ASCII where it has a full-width form, 0 when it has none.
// GBK A3 A1..A3 FE runs parallel to ASCII 21..7E except A3 A4 (U+FFE5, the yen sign)
// and A3 FE (U+FFE3, the macron); the full-width "$" and "~" sit at A1 E7 and A1 AB,
// the ideographic space at A1 A1.
char FoldFullWidth(std::string_view ch) {
    if (ch.size() == 1) return ch[0];
    if (ch.size() == 2) {
        auto lead = static_cast<unsigned char>(ch[0]);
        auto trail = static_cast<unsigned char>(ch[1]);
        if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFD && trail != 0xA4)
            return static_cast<char>(trail - 0xA1 + 0x21);
        if (lead == 0xA1 && trail == 0xA1) return ' ';
        if (lead == 0xA1 && trail == 0xE7) return '$';
        if (lead == 0xA1 && trail == 0xAB) return '~';
    }
    return 0;
}

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

int ToInteger(std::string_view text) {
    std::size_t pos = 0;
    auto next = [&](char& out) {
        if (pos >= text.size()) return false;
        std::size_t len = gbk::CharLength(text, pos);
        out = FoldFullWidth(text.substr(pos, len));
        pos += len;
        return true;
    };
    char c = 0;
    bool have = next(c);
    while (have && IsWhite(c)) have = next(c);
    bool negative = false;
    if (have && (c == '+' || c == '-')) {
        negative = c == '-';
        have = next(c);
    }
    long long value = 0;
    while (have && c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
        have = next(c);
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    return static_cast<int>(value);
}

std::string ToText(long long value) { return std::to_string(value); }

std::string ToText(bool value) { return value ? "真" : "假"; }

}  // namespace text
