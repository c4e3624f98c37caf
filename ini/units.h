// The units of a document's text (a byte of GBK text, or a UTF-16 code unit) and the few
// operations on them that the INI rules are written in. Inside ini/ only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ini::parts {

template <class C>
using View = std::basic_string_view<C>;
template <class C>
using Text = std::basic_string<C>;

// The code of a text unit.
inline unsigned Code(char c) { return static_cast<unsigned char>(c); }
inline unsigned Code(char16_t c) { return c; }

inline bool IsBlank(unsigned c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
inline unsigned FoldAscii(unsigned c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// Length in units of the character that starts at s[i]: a GBK lead byte takes the next byte
// with it, whatever it is; a UTF-16 unit is a character of its own (a surrogate is never
// syntax, so pairing them changes nothing here).
inline std::size_t Step(std::string_view s, std::size_t i) {
    const unsigned b = Code(s[i]);
    return (b >= 0x81 && b <= 0xFE && i + 1 < s.size()) ? 2 : 1;
}
inline std::size_t Step(std::u16string_view, std::size_t) { return 1; }

template <class C>
View<C> DropLeadingBlanks(View<C> s) {
    std::size_t i = 0;
    while (i < s.size() && IsBlank(Code(s[i]))) ++i;  // a blank is never part of a character
    return s.substr(i);
}

// Trims blanks at both ends, by characters (a trail byte equal to a blank is no blank).
template <class C>
View<C> TrimBlanks(View<C> s) {
    s = DropLeadingBlanks(s);
    std::size_t end = 0;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = Step(s, i);
        if (len != 1 || !IsBlank(Code(s[i]))) end = i + len;
        i += len;
    }
    return s.substr(0, end);
}

// An argument of the Windows A functions is a C string: it ends at its first zero byte.
inline std::string_view CString(std::string_view s) {
    const std::size_t zero = s.find('\0');
    return zero == std::string_view::npos ? s : s.substr(0, zero);
}

template <class C>
Text<C> Crlf() {
    return Text<C>{C('\r'), C('\n')};
}

}  // namespace ini::parts
