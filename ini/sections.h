// How section and key names match: case-insensitively for ASCII letters only, and only as
// whole characters. The section index itself is Doc's (doc.h, sections.cpp). Inside ini/ only.
#pragma once

#include <cstddef>

#include "units.h"

namespace ini::parts {

// Equal texts have the same characters, and a trail byte is compared as it is.
template <class C>
bool NamesEqual(View<C> a, View<C> b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size();) {
        const std::size_t len = Step(a, i);
        if (len == 1) {
            if (FoldAscii(Code(a[i])) != FoldAscii(Code(b[i]))) return false;
        } else if (a.compare(i, len, b, i, len) != 0) {
            return false;
        }
        i += len;
    }
    return true;
}

// The name as the tables key it: ASCII letters folded, as whole characters only, so two
// names are NamesEqual exactly when their folded forms are equal.
template <class C>
Text<C> Folded(View<C> s) {
    Text<C> out(s);
    for (std::size_t i = 0; i < out.size();) {
        const std::size_t len = Step(View<C>(out), i);
        if (len == 1) out[i] = static_cast<C>(FoldAscii(Code(out[i])));
        i += len;
    }
    return out;
}

}  // namespace ini::parts
