// Reads: the value of a key as GetPrivateProfileStringA answers it, for one key or many.
// Inside ini/ only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc.h"

namespace ini::parts {

template <class C>
std::string ValueOf(const Doc<C>& doc, std::string_view section, std::string_view key);

// Many keys at once, each answered as ValueOf answers it.
struct Lookup {
    std::string_view section, key;
};
template <class C>
std::vector<std::string> ValuesOf(const Doc<C>& doc, const std::vector<Lookup>& keys);

// Where the (trimmed) sections and keys stand: each section concerned is gone through once,
// whatever its size, so a few hundred lookups cost one pass over the file instead of one
// pass each.
struct Query {
    std::optional<std::size_t> section;  // its number, when the document has it
    std::optional<std::size_t> record;   // the first entry of the key in it
};
template <class C>
std::vector<Query> Locate(const Doc<C>& doc, const std::vector<Text<C>>& sections, const std::vector<Text<C>>& keys);

}  // namespace ini::parts
