// A document's parts in memory: its text, the records of its lines and the index of its
// sections, over GBK bytes or, after a byte-order mark, UTF-16 units. Inside ini/ only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "lines.h"
#include "units.h"

namespace ini::parts {

template <class C>
struct Doc {
    Text<C> text;                        // the lines: after the byte-order mark, before an odd last byte
    Lines recs;                          // in file order
    std::vector<std::uint32_t> headers;  // indices of the header records, in file order
    std::string tail;                    // UTF-16 only: an odd last byte, kept as it is

    View<C> Whole(std::size_t r) const { return View<C>(text).substr(recs.Off(r), recs.Len(r)); }
    View<C> Content(std::size_t r) const { return View<C>(text).substr(recs.Off(r), recs.Len(r) - recs.EndLen(r)); }

    // Section 0 is the one above the first header (the empty name); section s >= 1 starts
    // at headers[s - 1]. Answers [first record, end record).
    std::pair<std::size_t, std::size_t> Range(std::size_t s) const {
        const std::size_t begin = s == 0 ? 0 : headers[s - 1];
        const std::size_t end = s < headers.size() ? headers[s] : recs.size();
        return {begin, end};
    }

    // The records and headers of the whole text, split afresh.
    void Split();
    // The headers found again in the records as they stand.
    void IndexHeaders();
    // Records the header at record r, which follows every header there is.
    void AddHeader(std::size_t r);
    // Lets go of the records and the index, which a new text is about to replace.
    void Forget();

    // The first section of that (trimmed) name.
    std::optional<std::size_t> FindSection(View<C> name) const;
    // The same for a write, which goes through the file anyway: without a table, one pass
    // over the headers, so that writing one key into a file of millions of sections does
    // not pay for a table it never uses again.
    std::optional<std::size_t> FindSectionToWrite(View<C> name) const;
    // The first section of each of these (trimmed) names, in one pass over the headers.
    std::vector<std::optional<std::size_t>> FindSections(const std::vector<Text<C>>& names) const;
    // The first entry of that (trimmed) name in section s.
    std::optional<std::size_t> FindKey(std::size_t s, View<C> key) const;

    // The first section of each name: an open-addressing table of section numbers by the
    // hash of the folded name (a slot: the hash's upper half, which also picks the slot,
    // and the number; 0 is free), so that a lookup costs a probe or two however many
    // sections a file has. Built at the first single lookup: loading and saving look up
    // all their sections in one pass over the headers and never need it.
    mutable std::vector<std::uint64_t> slots;
    mutable std::size_t used = 0;
    mutable bool indexed = false;

private:
    View<C> HeaderName(std::size_t s) const;
    void ForgetTable() const;
    void BuildTable() const;
    void Place(std::uint32_t s) const;
};

using AnyDoc = std::variant<Doc<char>, Doc<char16_t>>;

}  // namespace ini::parts
