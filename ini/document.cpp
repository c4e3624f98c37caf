// The private-profile rules of docs/ini-format.md over a document in memory.
//
// How it works:
//  - A file is held as its text (GBK bytes, or UTF-16 code units after a byte-order mark)
//    and a record of two bytes per line (length, line-end length, kind). Consecutive
//    blank lines share one record. Names and values are found again from the line's text
//    when they are needed, so a file of tens of megabytes costs little more than its text.
//  - The first section of each name is found through a table built when the file is
//    parsed, so a lookup does not walk the headers of the file.
//  - Writing a key is one edit: records [a, b) are replaced by a few new lines, spliced
//    into the text where they belong; every other byte is carried over untouched. The
//    lines from the edit on are split again until they meet a line start of the old text,
//    so the records are always those a fresh parse of the bytes would give.
#include "ini/document.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "text/gbk.h"

namespace ini {

namespace {

// GetPrivateProfileStringA's 10240-byte buffer less its terminating zero.
constexpr std::size_t kValueLimit = 10239;
// The line records must stay addressable in 32 bits.
static_assert(Document::kMaxBytes < (std::size_t{1} << 32));
std::atomic<std::size_t> gMaxFileBytes{Document::kMaxBytes};
std::size_t MaxFileBytes() { return gMaxFileBytes.load(std::memory_order_relaxed); }

// ---------------------------------------------------------------------------------------
// Characters

// The code of a text unit: a byte of GBK text, or a UTF-16 code unit.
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
using View = std::basic_string_view<C>;
template <class C>
using Text = std::basic_string<C>;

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

// Names compare case-insensitively for ASCII letters only, and only as whole characters:
// equal texts have the same characters, and a trail byte is compared as it is.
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

// A hash of the folded name: equal for names that NamesEqual, without building the name.
template <class C>
std::size_t FoldedHash(View<C> s) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = Step(s, i);
        for (std::size_t j = 0; j < len; ++j) {
            const unsigned c = len == 1 ? FoldAscii(Code(s[i])) : Code(s[i + j]);
            h = (h ^ c) * 1099511628211ull;
        }
        i += len;
    }
    return static_cast<std::size_t>(h ^ (h >> 29));
}

// An argument of the Windows A functions is a C string: it ends at its first zero byte.
std::string_view CString(std::string_view s) {
    const std::size_t zero = s.find('\0');
    return zero == std::string_view::npos ? s : s.substr(0, zero);
}

// ---------------------------------------------------------------------------------------
// Lines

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
    void Splice(std::size_t first, std::size_t next, const Lines& lines) {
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
        meta_.erase(meta_.begin() + static_cast<std::ptrdiff_t>(first),
                    meta_.begin() + static_cast<std::ptrdiff_t>(next));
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

// The records of a whole text, and the header records among them in `headers`.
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

// ---------------------------------------------------------------------------------------
// Documents

template <class C>
struct Doc {
    Text<C> text;                        // the lines: after the byte-order mark, before an odd last byte
    Lines recs;                          // in file order
    std::vector<std::uint32_t> headers;  // indices of the header records, in file order
    std::string tail;                    // UTF-16 only: an odd last byte, kept as it is

    View<C> Whole(std::size_t r) const { return View<C>(text).substr(recs.Off(r), recs.Len(r)); }
    View<C> Content(std::size_t r) const { return View<C>(text).substr(recs.Off(r), recs.Len(r) - recs.EndLen(r)); }

    // The first section of each name: an open-addressing table of section numbers by the
    // hash of the folded name (a slot: the hash's upper half, which also picks the slot,
    // and the number; 0 is free), so that a lookup costs a probe or two however many
    // sections a file has. Built at the first single lookup: loading and saving look up
    // all their sections in one pass over the headers and never need it.
    mutable std::vector<std::uint64_t> slots;
    mutable std::size_t used = 0;
    mutable bool indexed = false;

    View<C> HeaderName(std::size_t s) const {
        const View<C> line = Content(headers[s - 1]);
        const Parsed p = ParseLine(line);
        return line.substr(p.nameBegin, p.nameEnd - p.nameBegin);
    }

    static std::uint64_t Tag(std::size_t hash) { return static_cast<std::uint64_t>(hash >> 32) << 32; }

    // The records and headers of the whole text, split afresh.
    void Split() {
        recs = Lines();
        headers.clear();
        std::vector<std::uint64_t>().swap(slots);
        used = 0;
        indexed = false;
        SplitLines(View<C>(text), recs, headers);
    }

    void IndexHeaders() {
        headers.clear();
        std::vector<std::uint64_t>().swap(slots);
        used = 0;
        indexed = false;
        // Reserved to the count and a little more for the sections that writes add: growing
        // by doubling would hold both buffers at once, and untouched room costs nothing.
        std::size_t count = 0;
        for (std::size_t r = 0; r < recs.size(); ++r) count += recs.KindOf(r) == Kind::Header ? 1 : 0;
        headers.reserve(count + 1024);
        for (std::size_t r = 0; r < recs.size(); ++r)
            if (recs.KindOf(r) == Kind::Header) AddHeader(r);
    }

    // Records the header at record r, which follows every header there is.
    void AddHeader(std::size_t r) {
        headers.push_back(static_cast<std::uint32_t>(r));
        if (indexed) Place(static_cast<std::uint32_t>(headers.size()));
    }

    void BuildTable() const {
        if (indexed) return;
        slots.assign(16, 0);
        used = 0;
        indexed = true;
        for (std::size_t s = 1; s <= headers.size(); ++s) Place(static_cast<std::uint32_t>(s));
    }

    // Puts section s, the last one placed so far, in the table unless a section of its name
    // is there already. The lines above the first header are the first section with the
    // empty name, so a "[]" further down is never reached.
    void Place(std::uint32_t s) const {
        const View<C> name = HeaderName(s);
        if (name.empty()) return;
        const std::size_t hash = FoldedHash(name);
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = (hash >> 32) & mask;; i = (i + 1) & mask) {
            if (slots[i] == 0) {
                slots[i] = Tag(hash) | s;
                break;
            }
            if ((slots[i] >> 32) == (hash >> 32) && NamesEqual(HeaderName(slots[i] & 0xFFFFFFFFu), name)) return;
        }
        if (++used * 4 > slots.size() * 3) {
            // The names in the table are all different: they go back in by their hashes.
            std::vector<std::uint64_t> old(slots.size() * 2, 0);
            old.swap(slots);
            const std::size_t grown = slots.size() - 1;
            for (std::uint64_t slot : old) {
                if (slot == 0) continue;
                std::size_t i = (slot >> 32) & grown;
                while (slots[i] != 0) i = (i + 1) & grown;
                slots[i] = slot;
            }
        }
    }

    // The first section of each of these (trimmed) names, in one pass over the headers.
    std::vector<std::optional<std::size_t>> FindSections(const std::vector<Text<C>>& names) const {
        std::vector<std::optional<std::size_t>> found(names.size());
        if (indexed) {
            for (std::size_t i = 0; i < names.size(); ++i) found[i] = FindSection(names[i]);
            return found;
        }
        std::unordered_map<std::size_t, std::vector<std::size_t>> wanted;
        std::size_t left = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i].empty()) {
                found[i] = 0;
            } else {
                wanted[FoldedHash(View<C>(names[i]))].push_back(i);
                ++left;
            }
        }
        for (std::size_t s = 1; s <= headers.size() && left > 0; ++s) {
            const View<C> name = HeaderName(s);
            if (name.empty()) continue;
            const auto it = wanted.find(FoldedHash(name));
            if (it == wanted.end()) continue;
            for (std::size_t i : it->second) {
                if (!found[i] && NamesEqual(name, View<C>(names[i]))) {
                    found[i] = s;
                    --left;
                }
            }
        }
        return found;
    }

    // Section 0 is the one above the first header (the empty name); section s >= 1 starts
    // at headers[s - 1]. Answers [first record, end record).
    std::pair<std::size_t, std::size_t> Range(std::size_t s) const {
        const std::size_t begin = s == 0 ? 0 : headers[s - 1];
        const std::size_t end = s < headers.size() ? headers[s] : recs.size();
        return {begin, end};
    }

    // The first section of that (trimmed) name.
    std::optional<std::size_t> FindSection(View<C> name) const {
        if (name.empty()) return 0;
        BuildTable();
        const std::size_t hash = FoldedHash(name);
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = (hash >> 32) & mask; slots[i] != 0; i = (i + 1) & mask)
            if ((slots[i] >> 32) == (hash >> 32) && NamesEqual(HeaderName(slots[i] & 0xFFFFFFFFu), name))
                return slots[i] & 0xFFFFFFFFu;
        return std::nullopt;
    }

    // The same for a write, which goes through the file anyway: without a table, one pass
    // over the headers, so that writing one key into a file of millions of sections does
    // not pay for a table it never uses again.
    std::optional<std::size_t> FindSectionToWrite(View<C> name) const {
        if (indexed || name.empty()) return FindSection(name);
        return FindSections({Text<C>(name)})[0];
    }

    // The first entry of that (trimmed) name in section s.
    std::optional<std::size_t> FindKey(std::size_t s, View<C> key) const {
        const auto [begin, end] = Range(s);
        for (std::size_t r = begin; r < end; ++r) {
            if (recs.KindOf(r) != Kind::Entry) continue;
            const View<C> line = Content(r);
            const Parsed p = ParseLine(line);
            if (NamesEqual(line.substr(p.nameBegin, p.nameEnd - p.nameBegin), key)) return r;
        }
        return std::nullopt;
    }
};

using AnyDoc = std::variant<Doc<char>, Doc<char16_t>>;

AnyDoc ParseFile(std::string bytes) {
    // The line records could not address a larger text; no file that large is ever read.
    if (bytes.size() >= (std::size_t{1} << 32)) throw std::length_error("INI text too large");
    if (bytes.size() >= 2 && Code(bytes[0]) == 0xFF && Code(bytes[1]) == 0xFE) {
        Doc<char16_t> doc;
        const std::size_t units = (bytes.size() - 2) / 2;
        doc.text.resize(units);
        for (std::size_t i = 0; i < units; ++i)
            doc.text[i] = static_cast<char16_t>(Code(bytes[2 + 2 * i]) | (Code(bytes[3 + 2 * i]) << 8));
        if ((bytes.size() - 2) % 2 != 0) doc.tail.assign(1, bytes.back());
        doc.Split();
        return doc;
    }
    Doc<char> doc;
    doc.text = std::move(bytes);
    doc.Split();
    return doc;
}

// The caller's GBK text in the document's units.
View<char> Units(std::string_view gbk, std::string&) { return gbk; }
View<char16_t> Units(std::string_view gbk, std::u16string& buffer) {
    buffer = gbk::ToUtf16(gbk);
    return buffer;
}

// Cuts a GBK value to kValueLimit bytes without splitting a character.
std::string CutValue(std::string value, bool byRules) {
    if (value.size() <= kValueLimit) return value;
    std::size_t pos = 0;
    while (pos < value.size()) {
        const std::size_t len = byRules ? Step(std::string_view(value), pos) : gbk::CharLength(value, pos);
        if (pos + len > kValueLimit) break;
        pos += len;
    }
    value.resize(pos);
    return value;
}

// The value of entry record r as the reader answers it.
template <class C>
std::string ValueOfRecord(const Doc<C>& doc, std::size_t r) {
    const View<C> line = doc.Content(r);
    const Parsed p = ParseLine(line);
    if (!p.hasValue) return {};
    View<C> value = line.substr(p.valueBegin, p.valueEnd - p.valueBegin);

    // One pair of matching quotes around a value of at least two characters.
    if (!value.empty() && (Code(value[0]) == '"' || Code(value[0]) == '\'')) {
        std::size_t last = 0;
        for (std::size_t i = 0; i < value.size();) {
            last = i;
            i += Step(value, i);
        }
        if (last > 0 && Step(value, last) == 1 && value[last] == value[0]) value = value.substr(1, last - 1);
    }
    // The caller gets a C string: the value ends at its first zero character.
    for (std::size_t i = 0; i < value.size();) {
        const std::size_t len = Step(value, i);
        if (len == 1 && Code(value[i]) == 0) {
            value = value.substr(0, i);
            break;
        }
        i += len;
    }
    if constexpr (std::is_same_v<C, char>) {
        return CutValue(std::string(value), true);
    } else {
        return CutValue(gbk::FromUtf16(value), false);
    }
}

template <class C>
std::string ValueOf(const Doc<C>& doc, std::string_view section, std::string_view key) {
    Text<C> sectionBuffer, keyBuffer;
    const auto s = doc.FindSection(TrimBlanks(Units(CString(section), sectionBuffer)));
    if (!s) return {};
    const auto r = doc.FindKey(*s, TrimBlanks(Units(CString(key), keyBuffer)));
    if (!r) return {};
    return ValueOfRecord(doc, *r);
}

// Many keys at once: each section concerned is gone through once, whatever its size, so
// a few hundred lookups cost one pass over the file instead of one pass each.
struct Query {
    std::optional<std::size_t> section;  // its number, when the document has it
    std::optional<std::size_t> record;   // the first entry of the key in it
};

template <class C>
std::vector<Query> Locate(const Doc<C>& doc, const std::vector<Text<C>>& sections, const std::vector<Text<C>>& keys) {
    std::vector<Query> found(sections.size());
    const std::vector<std::optional<std::size_t>> numbers = doc.FindSections(sections);
    std::unordered_map<std::size_t, std::unordered_map<Text<C>, std::vector<std::size_t>>> wanted;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        found[i].section = numbers[i];
        if (found[i].section) wanted[*found[i].section][Folded(View<C>(keys[i]))].push_back(i);
    }
    for (auto& [s, byKey] : wanted) {
        const auto [begin, end] = doc.Range(s);
        std::size_t left = byKey.size();
        for (std::size_t r = begin; r < end && left > 0; ++r) {
            if (doc.recs.KindOf(r) != Kind::Entry) continue;
            const View<C> line = doc.Content(r);
            const Parsed p = ParseLine(line);
            const auto it = byKey.find(Folded(line.substr(p.nameBegin, p.nameEnd - p.nameBegin)));
            if (it == byKey.end()) continue;
            for (std::size_t i : it->second) found[i].record = r;
            byKey.erase(it);
            --left;
        }
    }
    return found;
}

// One change: records [a, b) are replaced by `text`, which starts at a line start and is
// whole lines.
template <class C>
struct Edit {
    std::size_t a = 0, b = 0;
    Text<C> text;
};

template <class C>
Text<C> Crlf() {
    return Text<C>{C('\r'), C('\n')};
}

// The change WritePrivateProfileString would make, or nothing when the file stays as it is.
template <class C>
std::optional<Edit<C>> PlanWrite(const Doc<C>& doc, std::string_view sectionArg,
                                 const std::optional<std::string_view>& keyArg,
                                 const std::optional<std::string_view>& valueArg) {
    Text<C> sectionBuffer, keyBuffer, valueBuffer;
    const View<C> section = DropLeadingBlanks(Units(sectionArg, sectionBuffer));
    const auto s = doc.FindSectionToWrite(TrimBlanks(section));

    if (!keyArg) {  // no key: the section goes
        if (!s) return std::nullopt;
        const auto [begin, end] = doc.Range(*s);
        if (begin == end) return std::nullopt;
        return Edit<C>{begin, end, {}};
    }
    const View<C> key = DropLeadingBlanks(Units(*keyArg, keyBuffer));
    std::optional<std::size_t> r;
    if (s) r = doc.FindKey(*s, TrimBlanks(key));

    if (!valueArg) {  // no value: the key goes
        if (!r) return std::nullopt;
        return Edit<C>{*r, *r + 1, {}};
    }
    const View<C> value = DropLeadingBlanks(Units(*valueArg, valueBuffer));

    if (r) {  // an existing key: its line becomes name=value, ended as before
        const View<C> line = doc.Content(*r);
        const Parsed p = ParseLine(line);
        if (p.hasValue && line.substr(p.valueBegin, p.valueEnd - p.valueBegin) == value) return std::nullopt;
        Text<C> text(line.substr(p.nameBegin, p.nameEnd - p.nameBegin));
        text += C('=');
        text += value;
        text += doc.Whole(*r).substr(line.size());
        if (text == doc.Whole(*r)) return std::nullopt;
        return Edit<C>{*r, *r + 1, std::move(text)};
    }

    Text<C> entry(key);
    entry += C('=');
    entry += value;
    entry += Crlf<C>();

    // The whole of record r, given a line end when it has none (the file's last line).
    auto ended = [&](std::size_t rec) {
        Text<C> text(doc.Whole(rec));
        if (doc.recs.EndLen(rec) == 0) text += Crlf<C>();
        return text;
    };

    if (s) {  // a new key: directly after the last entry of its section (or its header)
        const auto [begin, end] = doc.Range(*s);
        std::size_t last = end;
        while (last > begin && doc.recs.KindOf(last - 1) == Kind::Blank) --last;
        if (last == begin) return Edit<C>{begin, begin, std::move(entry)};  // nothing above the first header
        if (doc.recs.EndLen(last - 1) != 0) return Edit<C>{last, last, std::move(entry)};
        return Edit<C>{last - 1, last, ended(last - 1) + entry};
    }

    // A new section: at the end, no blank line before it.
    Text<C> text;
    text += C('[');
    text += section;
    text += C(']');
    text += Crlf<C>();
    text += entry;
    const std::size_t n = doc.recs.size();
    if (n > 0 && doc.recs.EndLen(n - 1) == 0) return Edit<C>{n - 1, n, ended(n - 1) + text};
    return Edit<C>{n, n, std::move(text)};
}

template <class C>
std::size_t OffsetOf(const Doc<C>& doc, std::size_t r) {
    return r < doc.recs.size() ? doc.recs.Off(r) : doc.text.size();
}

// Makes the edit: the text is spliced in place, and the lines from the edit on are split
// again until they meet a line start of the old text: usually right after the edit's own
// lines, later when the edit ends in half a character (a value ending in a lead byte takes
// the CR or LF after it, and the line runs on).
template <class C>
void ApplyEdit(Doc<C>& doc, const Edit<C>& edit) {
    const std::size_t from = OffsetOf(doc, edit.a);
    const std::size_t to = OffsetOf(doc, edit.b);
    const std::int64_t delta = static_cast<std::int64_t>(edit.text.size()) - static_cast<std::int64_t>(to - from);
    const std::size_t n = doc.recs.size();
    auto shifted = [&](std::size_t r) {
        return static_cast<std::size_t>(static_cast<std::int64_t>(doc.recs.Off(r)) + delta);
    };

    // A line ended by a lone CR before the edit takes an LF the edit may start with.
    std::size_t first = edit.a;
    if (first > 0) {
        if (doc.recs.EndLen(first - 1) == 1 && Code(doc.text[from - 1]) == '\r') --first;
    }
    std::size_t pos = first < edit.a ? doc.recs.Off(first) : from;
    doc.text.replace(from, to - from, edit.text);
    const View<C> text(doc.text);
    const std::size_t editEnd = from + edit.text.size();
    Lines lines(pos);
    std::size_t next = edit.b;  // the first old record kept after the edit
    for (;;) {
        if (pos >= editEnd) {
            while (next < n && shifted(next) < pos) ++next;
            if (next < n && shifted(next) == pos) break;
        }
        if (pos >= text.size()) {
            next = n;
            break;
        }
        const auto [end, endLen] = LineAt(text, pos);
        PushLine(text, pos, end, endLen, lines);
        pos = end;
    }
    const auto anyHeader = [](const Lines& in, std::size_t begin, std::size_t end) {
        for (std::size_t r = begin; r < end; ++r)
            if (in.KindOf(r) == Kind::Header) return true;
        return false;
    };
    const bool headersGone = anyHeader(doc.recs, first, next);
    const bool headersCome = anyHeader(lines, 0, lines.size());
    const std::int64_t moved = static_cast<std::int64_t>(lines.size()) - static_cast<std::int64_t>(next - first);
    // The records after the edit move with it: they hold lengths, not offsets.
    doc.recs.Splice(first, next, lines);
    // The sections keep their numbers unless headers went or came in the middle.
    if (!headersGone && !headersCome) {
        for (std::uint32_t& h : doc.headers)
            if (h >= next) h = static_cast<std::uint32_t>(h + moved);
    } else if (!headersGone && next == n) {
        for (std::size_t r = first; r < doc.recs.size(); ++r)
            if (doc.recs.KindOf(r) == Kind::Header) doc.AddHeader(r);
    } else {
        doc.IndexHeaders();
    }
}

// Many writes at once, in one pass over the file: the text that writing them one by one
// in that order would give. Only for writes whose lines stay what they are meant to be
// wherever they go (no line break or zero in a section or key, no line that swallows the
// next one's line end, no two writes of one key, nothing at the very start of the file);
// for anything else the answer is nothing and the caller writes them one by one.
using Entry = Document::Entry;

// Whether `line` reads as one line ended by its last `endLen` units: no lead byte at its
// end takes the line end with it.
template <class C>
bool OneLine(View<C> line, std::size_t endLen) {
    const auto [end, len] = LineAt(line, 0);
    return end == line.size() && len == endLen;
}

template <class C>
bool HasBreak(View<C> s) {
    for (C c : s)
        if (Code(c) == '\r' || Code(c) == '\n' || Code(c) == 0) return true;
    return false;
}

// Whether `line`, which holds no line end, keeps its characters when a CR LF follows it:
// a lead byte at its very end would take the CR with it.
template <class C>
bool TakesAnEnd(View<C> line) {
    if constexpr (std::is_same_v<C, char16_t>) {
        return true;
    } else {
        std::size_t last = line.size();
        for (std::size_t i = 0; i < line.size(); i += Step(line, i)) last = i;
        const unsigned b = last < line.size() ? Code(line[last]) : 0;
        return last + 1 != line.size() || b < 0x81 || b > 0xFE;
    }
}

// The new text of a batch of writes, as pieces: spans of the old text and new lines held
// here. The whole new text is put together only once the line records of the old one are
// gone, so a save never holds the records and two texts at once.
template <class C>
struct Batch {
    std::unordered_map<std::size_t, Text<C>> replaced;     // record -> its new line
    std::unordered_map<std::size_t, Text<C>> afterRecord;  // record -> new lines after it
    std::vector<std::pair<Text<C>, Text<C>>> newSections;  // header and lines
    Text<C> crlf = Crlf<C>();
    std::vector<View<C>> pieces;
    std::size_t size = 0;

    void Add(View<C> piece) {
        if (piece.empty()) return;
        size += piece.size();
        // The untouched spans of the old text run together: one piece each, not one a line.
        if (!pieces.empty() && pieces.back().data() + pieces.back().size() == piece.data())
            pieces.back() = View<C>(pieces.back().data(), pieces.back().size() + piece.size());
        else
            pieces.push_back(piece);
    }
    bool Same(View<C> old) const {
        if (size != old.size()) return false;
        std::size_t at = 0;
        for (View<C> piece : pieces) {
            if (old.substr(at, piece.size()) != piece) return false;
            at += piece.size();
        }
        return true;
    }
    Text<C> Joined() const {
        Text<C> out;
        out.reserve(size);
        for (View<C> piece : pieces) out += piece;
        return out;
    }
};

// Fills `batch`, which must stay where it is while its pieces are used; false when the
// writes are for the one-by-one path.
template <class C>
bool BatchText(const Doc<C>& doc, const std::vector<Entry>& entries, Batch<C>& batch) {
    const std::size_t n = doc.recs.size();
    std::vector<Text<C>> sections, keys, values, names;
    for (const Entry& e : entries) {
        Text<C> buffer;
        sections.emplace_back(DropLeadingBlanks(Units(CString(e.section), buffer)));
        keys.emplace_back(DropLeadingBlanks(Units(CString(e.key), buffer)));
        values.emplace_back(DropLeadingBlanks(Units(CString(e.value), buffer)));
        if (HasBreak<C>(sections.back()) || HasBreak<C>(keys.back()) || HasBreak<C>(values.back())) return false;
        names.push_back(Text<C>(TrimBlanks(View<C>(sections.back()))));
    }
    std::vector<Text<C>> trimmedKeys;
    trimmedKeys.reserve(keys.size());
    for (const Text<C>& k : keys) trimmedKeys.emplace_back(TrimBlanks(View<C>(k)));
    const std::vector<Query> found = Locate(doc, names, trimmedKeys);

    auto& replaced = batch.replaced;
    auto& afterRecord = batch.afterRecord;
    auto& newSections = batch.newSections;
    std::unordered_map<Text<C>, std::size_t> newByName;
    std::unordered_map<Text<C>, bool> seen;  // folded section and key, once each

    for (std::size_t i = 0; i < entries.size(); ++i) {
        const View<C> key(keys[i]), value(values[i]);
        Text<C> folded = Folded(View<C>(names[i]));
        folded += C(0);
        folded += Folded(View<C>(trimmedKeys[i]));
        if (!seen.emplace(std::move(folded), true).second) return false;

        Text<C> entry(key);
        entry += C('=');
        entry += value;
        entry += Crlf<C>();
        const Parsed pe = ParseLine(View<C>(entry).substr(0, entry.size() - 2));
        if (!OneLine(View<C>(entry), 2) || pe.kind != Kind::Entry ||
            !NamesEqual(View<C>(entry).substr(pe.nameBegin, pe.nameEnd - pe.nameBegin), View<C>(trimmedKeys[i])))
            return false;

        if (found[i].record) {  // an existing key: its line becomes name=value, ended as before
            const std::size_t r = *found[i].record;
            const View<C> line = doc.Content(r);
            const Parsed p = ParseLine(line);
            if (p.hasValue && line.substr(p.valueBegin, p.valueEnd - p.valueBegin) == value) continue;
            Text<C> text(line.substr(p.nameBegin, p.nameEnd - p.nameBegin));
            text += C('=');
            text += value;
            text += doc.Whole(r).substr(line.size());
            if (text == doc.Whole(r)) continue;
            if (!OneLine(View<C>(text), doc.recs.EndLen(r))) return false;
            replaced[r] = std::move(text);
        } else if (found[i].section) {  // a new key after the last entry of its section
            const auto [begin, end] = doc.Range(*found[i].section);
            std::size_t last = end;
            while (last > begin && doc.recs.KindOf(last - 1) == Kind::Blank) --last;
            // Nothing above the first header: the key would go first in the file, where it
            // could start a byte-order mark; left to the one-by-one path.
            if (last == begin) return false;
            afterRecord[last - 1] += entry;
        } else {  // a new section at the end
            Text<C> name = Folded(View<C>(names[i]));
            auto [it, added] = newByName.try_emplace(name, newSections.size());
            if (added) {
                Text<C> header;
                header += C('[');
                header += View<C>(sections[i]);
                header += C(']');
                header += Crlf<C>();
                const Parsed ph = ParseLine(View<C>(header).substr(0, header.size() - 2));
                if (!OneLine(View<C>(header), 2) || ph.kind != Kind::Header ||
                    !NamesEqual(View<C>(header).substr(ph.nameBegin, ph.nameEnd - ph.nameBegin), View<C>(names[i])))
                    return false;
                newSections.emplace_back(std::move(header), Text<C>());
            }
            newSections[it->second].second += entry;
        }
    }

    // A line without a line end (the file's last) that gets lines after it is ended first.
    // Only the last line can lack one; written one by one, the line end may be added to it
    // before or after its own new text, so both must take it the same way.
    bool lastTakesAnEnd = true;
    if (n > 0 && doc.recs.EndLen(n - 1) == 0) {
        const View<C> last = doc.Whole(n - 1);
        lastTakesAnEnd = LineAt(last, 0).second == 0 && TakesAnEnd(last);
    }
    // `tail` is what the output holds since the start of its last line.
    View<C> tail;
    auto ended = [&]() {
        if (!tail.empty() && LineAt(tail, 0).second != 0) return true;
        if (!lastTakesAnEnd) return false;
        batch.Add(batch.crlf);
        // A lead byte at the end would take the CR with it, and the line would change.
        return TakesAnEnd(tail);
    };
    // Only the records the writes touch are visited; the old text between them goes in as
    // one piece, so a file of millions of lines costs what its few hundred edits cost.
    std::vector<std::size_t> touched;
    touched.reserve(replaced.size() + afterRecord.size());
    for (const auto& entry : replaced) touched.push_back(entry.first);
    for (const auto& entry : afterRecord)
        if (!replaced.contains(entry.first)) touched.push_back(entry.first);
    std::sort(touched.begin(), touched.end());
    const View<C> old(doc.text);
    std::size_t at = 0;  // where the old text not yet taken starts
    for (const std::size_t r : touched) {
        batch.Add(old.substr(at, doc.recs.Off(r) - at));
        at = doc.recs.End(r);
        const auto rep = replaced.find(r);
        tail = rep != replaced.end() ? View<C>(rep->second) : doc.Whole(r);
        batch.Add(tail);
        const auto more = afterRecord.find(r);
        if (more != afterRecord.end()) {
            if (!ended()) return false;
            batch.Add(more->second);
            tail = View<C>(more->second).substr(more->second.size() - 2);  // what follows comes after a line end
        }
    }
    batch.Add(old.substr(at));
    if (n > 0 && (touched.empty() || touched.back() != n - 1)) tail = doc.Whole(n - 1);
    if (!newSections.empty()) {
        if (n > 0 && !ended()) return false;
        for (const auto& [header, lines] : newSections) {
            batch.Add(header);
            batch.Add(lines);
        }
    }
    return true;
}

// The bytes of a UTF-16 file holding `text`: the byte-order mark, the text, an odd last byte.
std::string FileBytes(const Doc<char16_t>& doc) {
    const std::u16string& text = doc.text;
    std::string out;
    out.reserve(2 + text.size() * 2 + doc.tail.size());
    out += "\xFF\xFE";
    if constexpr (std::endian::native == std::endian::little) {
        out.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    } else {
        for (char16_t u : text) {
            out.push_back(static_cast<char>(u & 0xFF));
            out.push_back(static_cast<char>(u >> 8));
        }
    }
    out += doc.tail;
    return out;
}

// Answers false when the file would grow too large; `changed` says whether it changed.
template <class C>
bool WriteDoc(Doc<C>& doc, std::string_view section, const std::optional<std::string_view>& key,
              const std::optional<std::string_view>& value, bool& changed) {
    const std::optional<Edit<C>> edit = PlanWrite(doc, section, key, value);
    if (!edit) return true;
    const std::size_t removed = OffsetOf(doc, edit->b) - OffsetOf(doc, edit->a);
    if ((doc.text.size() - removed + edit->text.size()) * sizeof(C) > MaxFileBytes()) return false;
    ApplyEdit(doc, *edit);
    changed = true;
    return true;
}

}  // namespace

struct Document::Impl {
    AnyDoc doc{Doc<char>{}};
    bool changed = false;
    // The text is new and its lines not yet split: a save does not pay for a parse that
    // only a later use of the document needs.
    bool stale = false;

    void Ready() {
        if (!stale) return;
        std::visit([](auto& d) { d.Split(); }, doc);
        stale = false;
    }
};

Document::Document() : impl_(std::make_unique<Impl>()) {}

Document Document::Parse(std::string bytes) {
    Document d;
    d.impl_->doc = ParseFile(std::move(bytes));
    return d;
}

Document::Document(const Document& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}
Document& Document::operator=(const Document& other) {
    if (this != &other) impl_ = std::make_unique<Impl>(*other.impl_);
    return *this;
}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

std::string Document::Read(std::string_view section, std::string_view key) const {
    impl_->Ready();
    return std::visit([&](const auto& doc) { return ValueOf(doc, section, key); }, impl_->doc);
}

bool Document::Write(std::string_view sectionArg, const std::optional<std::string_view>& keyArg,
                     const std::optional<std::string_view>& valueArg) {
    const std::string_view section = CString(sectionArg);
    std::optional<std::string_view> key, value;
    if (keyArg) key = CString(*keyArg);
    if (valueArg) {
        // A value is one line: what stands after a line break would become lines of its own
        // (a stray key, a section header) and take the rest of the file with it on reading.
        value = CString(*valueArg);
        value = value->substr(0, value->find_first_of("\r\n"));
    }
    impl_->Ready();
    bool changed = false;
    const bool ok = std::visit([&](auto& doc) { return WriteDoc(doc, section, key, value, changed); }, impl_->doc);
    if (!changed) return ok;
    Edited();
    return ok;
}

void Document::Edited() {
    impl_->changed = true;
    // A GBK file whose first line now starts with FF FE reads as UTF-16 from now on.
    if (auto* gbkDoc = std::get_if<Doc<char>>(&impl_->doc)) {
        const std::string& text = gbkDoc->text;
        if (text.size() >= 2 && Code(text[0]) == 0xFF && Code(text[1]) == 0xFE) {
            std::string bytes = std::move(gbkDoc->text);
            impl_->doc = ParseFile(std::move(bytes));
            impl_->stale = false;
        }
    }
}

std::vector<std::string> Document::Read(const std::vector<Key>& keys) const {
    impl_->Ready();
    return std::visit(
        [&](const auto& doc) {
            using C = typename std::decay_t<decltype(doc.text)>::value_type;
            std::vector<Text<C>> sections, names;
            for (const Key& k : keys) {
                Text<C> buffer;
                sections.emplace_back(TrimBlanks(Units(CString(k.section), buffer)));
                names.emplace_back(TrimBlanks(Units(CString(k.key), buffer)));
            }
            const std::vector<Query> found = Locate(doc, sections, names);
            std::vector<std::string> values;
            values.reserve(keys.size());
            for (const Query& q : found) values.push_back(q.record ? ValueOfRecord(doc, *q.record) : std::string());
            return values;
        },
        impl_->doc);
}

bool Document::Write(const std::vector<Entry>& entries) {
    std::vector<Entry> cut(entries);
    for (Entry& e : cut) {
        e.value = CString(e.value);
        e.value = e.value.substr(0, e.value.find_first_of("\r\n"));
    }
    impl_->Ready();
    bool changed = false;
    const std::optional<bool> done = std::visit(
        [&](auto& doc) -> std::optional<bool> {
            using C = typename std::decay_t<decltype(doc.text)>::value_type;
            Batch<C> batch;
            if (!BatchText(doc, cut, batch)) return std::nullopt;
            if (batch.size * sizeof(C) > MaxFileBytes()) return false;
            if (batch.Same(doc.text)) return true;
            changed = true;
            doc.recs = Lines();
            std::vector<std::uint32_t>().swap(doc.headers);
            std::vector<std::uint64_t>().swap(doc.slots);
            doc.text = batch.Joined();
            impl_->stale = true;
            return true;
        },
        impl_->doc);
    if (done) {
        if (changed) Edited();
        return *done;
    }
    // One by one, as the Windows functions would make them; all or nothing.
    Document copy(*this);
    for (const Entry& e : entries)
        if (!copy.Write(e.section, std::optional<std::string_view>(e.key), std::optional<std::string_view>(e.value)))
            return false;
    *this = std::move(copy);
    return true;
}

std::string_view Document::Bytes(std::string& scratch) const {
    if (const auto* gbkDoc = std::get_if<Doc<char>>(&impl_->doc)) return gbkDoc->text;
    scratch = FileBytes(std::get<Doc<char16_t>>(impl_->doc));
    return scratch;
}

std::string Document::Bytes() const {
    if (const auto* gbkDoc = std::get_if<Doc<char>>(&impl_->doc)) return gbkDoc->text;
    return FileBytes(std::get<Doc<char16_t>>(impl_->doc));
}

std::size_t Document::MaxBytes() { return MaxFileBytes(); }

Document::LimitForTesting::LimitForTesting(std::size_t bytes) : saved_(gMaxFileBytes.exchange(bytes)) {}
Document::LimitForTesting::~LimitForTesting() { gMaxFileBytes.store(saved_); }

bool Document::Changed() const { return impl_->changed; }

void Document::MarkSaved() { impl_->changed = false; }

}  // namespace ini
