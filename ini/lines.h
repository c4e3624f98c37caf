// A document's lines: what each line is, the table of their records, and the splitting of
// a text into them. Inside ini/ only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "units.h"

namespace ini::parts {

enum class Kind : std::uint8_t { Blank, Header, Entry };

struct Parsed {
    Kind kind = Kind::Blank;
    std::size_t nameBegin = 0, nameEnd = 0;  // section name of a header, key of an entry
    bool hasValue = false;                   // an entry with "="
    std::size_t valueBegin = 0, valueEnd = 0;
};

// Parses the text of one line (without its line end).
template <class C>
Parsed ParseLine(View<C> s) {
    Parsed p;
    const std::size_t n = s.size();
    std::size_t first = 0;
    while (first < n && IsBlank(Code(s[first]))) ++first;
    if (first == n) return p;

    constexpr std::size_t npos = std::size_t(-1);
    std::size_t lastEnd = first;  // end of the last non-blank character so far
    std::size_t equals = npos, nameEndAtEquals = 0;
    std::size_t bracket = npos, nameEndAtBracket = 0;
    for (std::size_t i = first; i < n;) {
        const std::size_t len = Step(s, i);
        const unsigned c = Code(s[i]);
        if (len == 1) {
            if (c == '=' && equals == npos) {
                equals = i;
                nameEndAtEquals = lastEnd;
            } else if (c == ']') {
                bracket = i;
                nameEndAtBracket = lastEnd;
            }
        }
        if (len != 1 || !IsBlank(c)) lastEnd = i + len;
        i += len;
    }

    if (Code(s[first]) == '[' && bracket != npos) {
        p.kind = Kind::Header;
        std::size_t begin = first + 1;
        while (begin < bracket && IsBlank(Code(s[begin]))) ++begin;
        p.nameBegin = begin;
        p.nameEnd = std::max(begin, nameEndAtBracket);
        return p;
    }
    p.kind = Kind::Entry;
    p.nameBegin = first;
    if (equals == npos) {
        p.nameEnd = lastEnd;
        return p;
    }
    p.nameEnd = nameEndAtEquals;
    p.hasValue = true;
    std::size_t begin = equals + 1;
    while (begin < n && IsBlank(Code(s[begin]))) ++begin;
    p.valueBegin = begin;
    p.valueEnd = std::max(begin, lastEnd);
    return p;
}

// The lines of a text, in file order: one record a line, or a run of blank lines. The
// records cover their text without gaps, so a record is its length, line end included,
// and its offset is the sum of the lengths before it. Two bytes a record and an offset
// every 16 records: a file of two-byte lines has as many records as half its bytes, so
// every byte of a record counts. The rare line of 4095 units or more keeps its length
// aside. Walking the records in order costs one addition a record.
class Lines {
public:
    Lines() = default;
    explicit Lines(std::size_t start) : start_(start) {}

    std::size_t size() const { return meta_.size(); }
    bool empty() const { return meta_.empty(); }
    Kind KindOf(std::size_t r) const { return static_cast<Kind>(meta_[r] & 3); }
    std::size_t EndLen(std::size_t r) const { return (meta_[r] >> 2) & 3; }
    std::size_t Len(std::size_t r) const {
        const std::size_t len = meta_[r] >> 4;
        if (len != kLong) return len;
        const auto it = std::lower_bound(long_.begin(), long_.end(), std::pair{static_cast<std::uint32_t>(r), 0u});
        return it->second;
    }
    // In units of the document's text.
    std::size_t Off(std::size_t r) const {
        if (r != at_) {
            if (r == at_ + 1 && at_ < meta_.size()) {
                atOff_ += Len(at_);
            } else {
                atOff_ = base_[r / kBlock];
                for (std::size_t i = r / kBlock * kBlock; i < r; ++i) atOff_ += Len(i);
            }
            at_ = r;
        }
        return atOff_;
    }
    std::size_t End(std::size_t r) const { return Off(r) + Len(r); }

    void Reserve(std::size_t n) {
        meta_.reserve(n);
        base_.reserve(n / kBlock + 1);
    }
    // The record of text[start, end) after the last one; consecutive blank lines share one.
    [[gnu::always_inline]] void Add(std::size_t start, std::size_t end, std::size_t endLen, Kind kind) {
        if (kind == Kind::Blank && !empty() && KindOf(size() - 1) == Kind::Blank) {
            std::uint16_t& last = meta_.back();
            if ((last >> 4) == kLong) {  // a long run of blank lines, the common case of a huge one
                long_.back().second += static_cast<std::uint32_t>(end - start);
                last = static_cast<std::uint16_t>((last & ~12u) | endLen << 2);
            } else {
                SetLast((last >> 4) + end - start, endLen, kind);
            }
            return;
        }
        if (meta_.size() % kBlock == 0) base_.push_back(static_cast<std::uint32_t>(start));
        if (end - start < kLong) {  // the common case, kept short: a parse makes one a line
            meta_.push_back(static_cast<std::uint16_t>((end - start) << 4 | endLen << 2 | static_cast<unsigned>(kind)));
            return;
        }
        meta_.push_back(0);
        SetLast(end - start, endLen, kind);
    }
    // Records [first, next) become `lines`, which cover the same start.
    void Splice(std::size_t first, std::size_t next, const Lines& lines);

private:
    static constexpr std::size_t kBlock = 16;
    static constexpr std::size_t kLong = 0xFFF;
    static constexpr std::size_t kNone = std::size_t(-1);

    // A record only ever grows while it is the last one.
    void SetLast(std::size_t len, std::size_t endLen, Kind kind) {
        const std::size_t r = meta_.size() - 1;
        if (len >= kLong) {
            if (long_.empty() || long_.back().first != r) long_.emplace_back(static_cast<std::uint32_t>(r), 0);
            long_.back().second = static_cast<std::uint32_t>(len);
        }
        // The offset kept for a walk stays right: a record's length moves only those after it.
        meta_[r] = static_cast<std::uint16_t>(std::min(len, kLong) << 4 | endLen << 2 | static_cast<unsigned>(kind));
    }

    std::size_t start_ = 0;
    std::vector<std::uint16_t> meta_;                            // length << 4 | line-end length << 2 | kind
    std::vector<std::uint32_t> base_;                            // the offset of every 16th record
    std::vector<std::pair<std::uint32_t, std::uint32_t>> long_;  // record and length, in order
    // The last offset asked for: a walk in order never sums a block. Like the section
    // table, changed by reads, so a document is read by one thread at a time.
    mutable std::size_t at_ = kNone, atOff_ = 0;
};

// The line that starts at text[start]: where it ends (line end included) and how long its
// line end is. A lead byte takes the next byte with it even when that is a CR or an LF.
template <class C>
[[gnu::always_inline]] inline std::pair<std::size_t, std::size_t> LineAt(View<C> text, std::size_t start) {
    const std::size_t n = text.size();
    for (std::size_t i = start; i < n; i += Step(text, i)) {
        const unsigned c = Code(text[i]);
        if (c == '\n') return {i + 1, 1};
        if (c == '\r')
            return (i + 1 < n && Code(text[i + 1]) == '\n') ? std::pair{i + 2, std::size_t{2}}
                                                            : std::pair{i + 1, std::size_t{1}};
    }
    return {n, 0};
}

// What ParseLine says a line is, without finding its names: a line that does not start
// with "[" is an entry (or blank) whatever follows, so most lines are judged by their
// first character. Splitting a file of millions of short lines is mostly this.
template <class C>
[[gnu::always_inline]] inline Kind KindOfLine(View<C> s) {
    std::size_t i = 0;
    while (i < s.size() && IsBlank(Code(s[i]))) ++i;
    if (i == s.size()) return Kind::Blank;
    if (Code(s[i]) != '[') return Kind::Entry;
    for (; i < s.size(); i += Step(s, i))
        if (Code(s[i]) == ']') return Kind::Header;
    return Kind::Entry;
}

// Appends the record of text[start, end) (line end included).
template <class C>
void PushLine(View<C> text, std::size_t start, std::size_t end, std::size_t endLen, Lines& out) {
    out.Add(start, end, endLen, KindOfLine(text.substr(start, end - endLen - start)));
}

// The records of a whole text, and the header records among them in `headers`.
template <class C>
void SplitLines(View<C> text, Lines& out, std::vector<std::uint32_t>& headers);

}  // namespace ini::parts
