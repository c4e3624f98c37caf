// One write, as WritePrivateProfileStringA makes it: planned as one edit of the line
// records, then spliced in. The lines it makes are made here for the batch writer too, which
// must give the same bytes. Inside ini/ only.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "doc.h"

namespace ini::parts {

// Answers false, and leaves the document as it was, when the file would grow past
// `maxBytes`; `changed` says whether it changed.
template <class C>
bool WriteOne(Doc<C>& doc, std::string_view section, const std::optional<std::string_view>& key,
              const std::optional<std::string_view>& value, std::size_t maxBytes, bool& changed);

// The line of a new entry: "key=value", ended by CR LF.
template <class C>
Text<C> EntryLine(View<C> key, View<C> value) {
    Text<C> entry(key);
    entry += C('=');
    entry += value;
    entry += Crlf<C>();
    return entry;
}

// The header line of a new section: "[section]", ended by CR LF.
template <class C>
Text<C> HeaderLine(View<C> section) {
    Text<C> header;
    header += C('[');
    header += section;
    header += C(']');
    header += Crlf<C>();
    return header;
}

// What entry record r becomes with that value: its name, "=", the value, its line end as
// before; nothing when the line would stay as it is.
template <class C>
std::optional<Text<C>> NewValueLine(const Doc<C>& doc, std::size_t r, View<C> value) {
    const View<C> line = doc.Content(r);
    const Parsed p = ParseLine(line);
    if (p.hasValue && line.substr(p.valueBegin, p.valueEnd - p.valueBegin) == value) return std::nullopt;
    Text<C> text(line.substr(p.nameBegin, p.nameEnd - p.nameBegin));
    text += C('=');
    text += value;
    text += doc.Whole(r).substr(line.size());
    if (text == doc.Whole(r)) return std::nullopt;
    return text;
}

// The record after the last line of section s that is not blank: a new key goes there.
template <class C>
std::size_t EndOfEntries(const Doc<C>& doc, std::size_t s) {
    const auto [begin, end] = doc.Range(s);
    std::size_t last = end;
    while (last > begin && doc.recs.KindOf(last - 1) == Kind::Blank) --last;
    return last;
}

}  // namespace ini::parts
