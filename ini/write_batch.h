// Many writes at once, in one pass over the file. Inside ini/ only.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "doc.h"

namespace ini::parts {

// The text that writing the entries one by one in that order would give, made in one pass
// over the file. Only for writes whose lines stay what they are meant to be wherever they
// go (no line break or zero in a section or key, no line that swallows the next one's line
// end, no two writes of one key, nothing at the very start of the file); for anything else
// the answer is nothing, the document is as it was, and the caller writes them one by one.
// Otherwise false when the file would grow past `maxBytes` (the document as it was), true
// when written; `changed` then says whether the text is new, its lines not yet split.
struct Assignment {
    std::string_view section, key, value;
};
template <class C>
std::optional<bool> WriteBatch(Doc<C>& doc, const std::vector<Assignment>& entries, std::size_t maxBytes,
                               bool& changed);

}  // namespace ini::parts
