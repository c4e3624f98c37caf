// The line table's splicing and the splitting of a whole text.
#include "lines.h"

#include <bit>
#include <cstring>

namespace ini::parts {

// Records [first, next) become `lines`, which cover the same start.
void Lines::Splice(std::size_t first, std::size_t next, const Lines& lines) {
    const std::size_t from = first < size() ? Off(first) : empty() ? start_ : End(size() - 1);
    const std::size_t block = first / kBlock;
    const std::size_t blockOff = block * kBlock < first ? Off(block * kBlock) : from;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> moved;
    const std::size_t grown = first + lines.size();
    for (const auto& [r, len] : long_)
        if (r < first) moved.emplace_back(r, len);
    for (const auto& [r, len] : lines.long_) moved.emplace_back(static_cast<std::uint32_t>(first + r), len);
    for (const auto& [r, len] : long_)
        if (r >= next) moved.emplace_back(static_cast<std::uint32_t>(r - next + grown), len);
    long_.swap(moved);
    meta_.erase(meta_.begin() + static_cast<std::ptrdiff_t>(first), meta_.begin() + static_cast<std::ptrdiff_t>(next));
    meta_.insert(meta_.begin() + static_cast<std::ptrdiff_t>(first), lines.meta_.begin(), lines.meta_.end());
    base_.resize((meta_.size() + kBlock - 1) / kBlock);
    at_ = kNone;
    // The blocks before the one of `first` start where they did.
    if (block < base_.size()) base_[block] = static_cast<std::uint32_t>(blockOff);
    std::size_t off = from;
    for (std::size_t b = block + 1; b < base_.size(); ++b) {
        for (std::size_t i = std::max(first, (b - 1) * kBlock); i < b * kBlock; ++i) off += Len(i);
        base_[b] = static_cast<std::uint32_t>(off);
    }
}

namespace {

// Adds to `ends` the CRs and LFs of the text, to `brackets` its "[" units, whatever
// characters they belong to (the counts only size the records).
inline void CountLineEndsAndBrackets(std::u16string_view text, std::size_t& ends, std::size_t& brackets) {
    for (char16_t c : text) {
        ends += (c == u'\n' || c == u'\r') ? 1 : 0;
        brackets += c == u'[' ? 1 : 0;
    }
}
// Eight bytes at a time: this pass runs over every byte of every file that is read.
inline void CountLineEndsAndBrackets(std::string_view text, std::size_t& ends, std::size_t& brackets) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kLow7 = 0x7F7F7F7F7F7F7F7Full;
    // 0x80 in each byte of w equal to b, nothing elsewhere.
    auto equal = [](std::uint64_t w, unsigned char b) {
        const std::uint64_t x = w ^ (kOnes * b);
        return ~(((x & kLow7) + kLow7) | x | kLow7);
    };
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        ends += static_cast<std::size_t>(std::popcount(equal(w, '\n') | equal(w, '\r')));
        brackets += static_cast<std::size_t>(std::popcount(equal(w, '[')));
    }
    for (; i < text.size(); ++i) {
        ends += (text[i] == '\n' || text[i] == '\r') ? 1 : 0;
        brackets += text[i] == '[' ? 1 : 0;
    }
}

}  // namespace

template <class C>
void SplitLines(View<C> text, Lines& out, std::vector<std::uint32_t>& headers) {
    // Room for a record a line end and a header a "[" (and a little more for the sections
    // that writes add), reserved once: the vectors never grow by copying, and what blank
    // runs or other brackets leave unused is never touched, so it costs no memory.
    std::size_t ends = 1, brackets = 0;
    CountLineEndsAndBrackets(text, ends, brackets);
    out.Reserve(out.size() + ends);
    headers.reserve(headers.size() + brackets + 1024);
    for (std::size_t pos = 0; pos < text.size();) {
        const auto [end, endLen] = LineAt(text, pos);
        const Kind kind = KindOfLine(text.substr(pos, end - endLen - pos));
        out.Add(pos, end, endLen, kind);
        if (kind == Kind::Header) headers.push_back(static_cast<std::uint32_t>(out.size() - 1));
        pos = end;
    }
}

template void SplitLines(View<char> text, Lines& out, std::vector<std::uint32_t>& headers);
template void SplitLines(View<char16_t> text, Lines& out, std::vector<std::uint32_t>& headers);

}  // namespace ini::parts
