// Private-profile (INI) files as GetPrivateProfileStringA and WritePrivateProfileStringA
// treat them, over GBK byte strings. The rules are INI.md (beside DESIGN.md).
//
// How it works:
//  - A file is held as its text (GBK bytes, or UTF-16 code units after a byte-order mark)
//    and one small record per line (offset, length, line-end length, kind). Consecutive
//    blank lines share one record. Names and values are found again from the line's text
//    when they are needed, so a file of tens of megabytes costs little more than its text.
//  - Writing a key is one edit: records [a, b) are replaced by a few new lines. The new
//    file is the old text with that stretch replaced; it is written to a temporary file in
//    the same folder, which then takes the file's place, and only after that succeeds does
//    the kept copy take the edit. Every other byte of the file is carried over untouched.
//    The temporary file and the old one swap names (renameat2 RENAME_EXCHANGE, falling
//    back to rename): as atomic as a rename over the file, but ext4 does not then push the
//    new file's data to the disk on the spot, which costs about ten times the whole write.
//    There is no fsync: a crash of the program leaves the old or the new file, never half
//    of one; a power cut in the seconds after a save may lose that save (see ReplaceFile).
//  - The parsed file is kept per native path while the file on disk has the same device,
//    inode, size and modification time (nanoseconds), so the 820 items of a configuration
//    file are read or written without parsing the file 820 times.
#include "platform/ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <mutex>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/gbk.h"

namespace platform::ini {

namespace {

// GetPrivateProfileStringA's 10240-byte buffer less its terminating zero.
constexpr std::size_t kValueLimit = 10239;
// Larger files are not read (reading answers the empty text, writing fails): a private
// profile of this size is not one, and the line records must stay addressable in 32 bits.
constexpr std::size_t kMaxFileBytes = std::size_t{256} << 20;
// The kept files: at most this many, and beyond the most recent one at most this much text.
constexpr std::size_t kMaxCachedFiles = 8;
constexpr std::size_t kMaxCachedBytes = std::size_t{64} << 20;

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

struct Rec {
    std::uint32_t off;  // in units of the document's text
    std::uint32_t len;  // line end included
    std::uint8_t endLen;
    Kind kind;
};

// The line that starts at text[start]: where it ends (line end included) and how long its
// line end is. A lead byte takes the next byte with it even when that is a CR or an LF.
template <class C>
std::pair<std::size_t, std::size_t> LineAt(View<C> text, std::size_t start) {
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

// Appends the record of text[start, end); consecutive blank lines share one record.
template <class C>
void PushLine(View<C> text, std::size_t start, std::size_t end, std::size_t endLen, std::vector<Rec>& out) {
    const Kind kind = ParseLine(text.substr(start, end - endLen - start)).kind;
    if (kind == Kind::Blank && !out.empty() && out.back().kind == Kind::Blank &&
        out.back().off + out.back().len == start) {
        out.back().len += static_cast<std::uint32_t>(end - start);
        out.back().endLen = static_cast<std::uint8_t>(endLen);
        return;
    }
    out.push_back(Rec{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end - start),
                      static_cast<std::uint8_t>(endLen), kind});
}

template <class C>
void SplitLines(View<C> text, std::vector<Rec>& out) {
    for (std::size_t pos = 0; pos < text.size();) {
        const auto [end, endLen] = LineAt(text, pos);
        PushLine(text, pos, end, endLen, out);
        pos = end;
    }
}

// ---------------------------------------------------------------------------------------
// Documents

template <class C>
struct Doc {
    Text<C> text;                        // the lines: after the byte-order mark, before an odd last byte
    std::vector<Rec> recs;               // in file order
    std::vector<std::uint32_t> headers;  // indices of the header records, in file order
    std::string tail;                    // UTF-16 only: an odd last byte, kept as it is

    View<C> Whole(std::size_t r) const { return View<C>(text).substr(recs[r].off, recs[r].len); }
    View<C> Content(std::size_t r) const { return View<C>(text).substr(recs[r].off, recs[r].len - recs[r].endLen); }

    void IndexHeaders() {
        headers.clear();
        for (std::size_t r = 0; r < recs.size(); ++r)
            if (recs[r].kind == Kind::Header) headers.push_back(static_cast<std::uint32_t>(r));
    }

    // Section 0 is the one above the first header (the empty name); section s >= 1 starts
    // at headers[s - 1]. Answers [first record, end record).
    std::pair<std::size_t, std::size_t> Range(std::size_t s) const {
        const std::size_t begin = s == 0 ? 0 : headers[s - 1];
        const std::size_t end = s < headers.size() ? headers[s] : recs.size();
        return {begin, end};
    }

    // The first section of that (trimmed) name. The lines above the first header are the
    // first section with the empty name, so a "[]" further down is never reached.
    std::optional<std::size_t> FindSection(View<C> name) const {
        if (name.empty()) return 0;
        for (std::size_t s = 1; s <= headers.size(); ++s) {
            const View<C> line = Content(headers[s - 1]);
            const Parsed p = ParseLine(line);
            if (NamesEqual(line.substr(p.nameBegin, p.nameEnd - p.nameBegin), name)) return s;
        }
        return std::nullopt;
    }

    // The first entry of that (trimmed) name in section s.
    std::optional<std::size_t> FindKey(std::size_t s, View<C> key) const {
        const auto [begin, end] = Range(s);
        for (std::size_t r = begin; r < end; ++r) {
            if (recs[r].kind != Kind::Entry) continue;
            const View<C> line = Content(r);
            const Parsed p = ParseLine(line);
            if (NamesEqual(line.substr(p.nameBegin, p.nameEnd - p.nameBegin), key)) return r;
        }
        return std::nullopt;
    }
};

using AnyDoc = std::variant<Doc<char>, Doc<char16_t>>;

AnyDoc ParseFile(std::string bytes) {
    if (bytes.size() >= 2 && Code(bytes[0]) == 0xFF && Code(bytes[1]) == 0xFE) {
        Doc<char16_t> doc;
        const std::size_t units = (bytes.size() - 2) / 2;
        doc.text.resize(units);
        for (std::size_t i = 0; i < units; ++i)
            doc.text[i] = static_cast<char16_t>(Code(bytes[2 + 2 * i]) | (Code(bytes[3 + 2 * i]) << 8));
        if ((bytes.size() - 2) % 2 != 0) doc.tail.assign(1, bytes.back());
        SplitLines<char16_t>(doc.text, doc.recs);
        doc.IndexHeaders();
        return doc;
    }
    Doc<char> doc;
    doc.text = std::move(bytes);
    SplitLines<char>(doc.text, doc.recs);
    doc.IndexHeaders();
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

template <class C>
std::string ValueOf(const Doc<C>& doc, std::string_view section, std::string_view key) {
    Text<C> sectionBuffer, keyBuffer;
    const auto s = doc.FindSection(TrimBlanks(Units(CString(section), sectionBuffer)));
    if (!s) return {};
    const auto r = doc.FindKey(*s, TrimBlanks(Units(CString(key), keyBuffer)));
    if (!r) return {};
    const View<C> line = doc.Content(*r);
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
    const auto s = doc.FindSection(TrimBlanks(section));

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
        if (doc.recs[rec].endLen == 0) text += Crlf<C>();
        return text;
    };

    if (s) {  // a new key: directly after the last entry of its section (or its header)
        const auto [begin, end] = doc.Range(*s);
        std::size_t last = end;
        while (last > begin && doc.recs[last - 1].kind == Kind::Blank) --last;
        if (last == begin) return Edit<C>{begin, begin, std::move(entry)};  // nothing above the first header
        if (doc.recs[last - 1].endLen != 0) return Edit<C>{last, last, std::move(entry)};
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
    if (n > 0 && doc.recs[n - 1].endLen == 0) return Edit<C>{n - 1, n, ended(n - 1) + text};
    return Edit<C>{n, n, std::move(text)};
}

template <class C>
std::size_t OffsetOf(const Doc<C>& doc, std::size_t r) {
    return r < doc.recs.size() ? doc.recs[r].off : doc.text.size();
}

// The document's text with the edit made.
template <class C>
Text<C> EditedText(const Doc<C>& doc, const Edit<C>& edit) {
    const std::size_t from = OffsetOf(doc, edit.a);
    const std::size_t to = OffsetOf(doc, edit.b);
    Text<C> out;
    out.reserve(doc.text.size() - (to - from) + edit.text.size());
    out.append(doc.text, 0, from);
    out += edit.text;
    out.append(doc.text, to, Text<C>::npos);
    return out;
}

// Makes the edit in the kept copy, once the file on disk holds `newText`. The lines from
// the edit on are split again until they meet a line start of the old file: usually right
// after the edit's own lines, later when the edit ends in half a character (a value
// ending in a lead byte takes the CR or LF after it, and the line runs on).
template <class C>
void ApplyEdit(Doc<C>& doc, const Edit<C>& edit, Text<C>&& newText) {
    const std::size_t from = OffsetOf(doc, edit.a);
    const std::size_t to = OffsetOf(doc, edit.b);
    const std::int64_t delta = static_cast<std::int64_t>(edit.text.size()) - static_cast<std::int64_t>(to - from);
    const std::size_t n = doc.recs.size();
    auto shifted = [&](std::size_t r) {
        return static_cast<std::size_t>(static_cast<std::int64_t>(doc.recs[r].off) + delta);
    };

    // A line ended by a lone CR before the edit takes an LF the edit may start with.
    std::size_t first = edit.a;
    if (first > 0) {
        const Rec& before = doc.recs[first - 1];
        if (before.endLen == 1 && Code(doc.text[before.off + before.len - 1]) == '\r') --first;
    }
    const View<C> text(newText);
    std::size_t pos = first < edit.a ? doc.recs[first].off : from;
    const std::size_t editEnd = from + edit.text.size();
    std::vector<Rec> lines;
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
    for (std::size_t r = next; r < n; ++r) doc.recs[r].off = static_cast<std::uint32_t>(shifted(r));
    doc.recs.erase(doc.recs.begin() + static_cast<std::ptrdiff_t>(first),
                   doc.recs.begin() + static_cast<std::ptrdiff_t>(next));
    doc.recs.insert(doc.recs.begin() + static_cast<std::ptrdiff_t>(first), lines.begin(), lines.end());
    doc.text = std::move(newText);
    doc.IndexHeaders();
}

// The bytes of a UTF-16 file holding `text`: the byte-order mark, the text, an odd last byte.
std::string FileBytes(const Doc<char16_t>& doc, const std::u16string& text) {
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

// ---------------------------------------------------------------------------------------
// Files

struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    time_t sec = 0;
    long nsec = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const struct stat& st) {
    return Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

struct Cached {
    std::string path;  // native
    Stamp stamp;
    AnyDoc doc;
};

std::mutex gMutex;
std::list<Cached> gCache;  // most recently used first

std::size_t TextBytes(const AnyDoc& doc) {
    return std::visit([](const auto& d) { return d.text.size() * sizeof(d.text[0]) + d.recs.size() * sizeof(Rec); },
                      doc);
}

void Forget(const std::string& path) {
    gCache.remove_if([&](const Cached& c) { return c.path == path; });
}

void Keep(std::string path, const Stamp& stamp, AnyDoc&& doc) {
    Forget(path);
    gCache.push_front(Cached{std::move(path), stamp, std::move(doc)});
    std::size_t count = 0, bytes = 0;
    for (auto it = gCache.begin(); it != gCache.end();) {
        ++count;
        bytes += TextBytes(it->doc);
        if (count > 1 && (count > kMaxCachedFiles || bytes > kMaxCachedBytes))
            it = gCache.erase(it);
        else
            ++it;
    }
}

int OpenForReading(const std::string& path) {
    // O_NONBLOCK: a FIFO in the file's place must not hang the open.
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

enum class Load { Ok, Missing, Failed };

// The kept or freshly parsed document of the file, moved to the front of the cache.
Load Acquire(const std::string& path, Cached*& out) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        Forget(path);
        return errno == ENOENT ? Load::Missing : Load::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        Forget(path);
        return Load::Failed;
    }
    for (auto it = gCache.begin(); it != gCache.end(); ++it) {
        if (it->path != path) continue;
        if (it->stamp == StampOf(st)) {
            gCache.splice(gCache.begin(), gCache, it);
            out = &gCache.front();
            return Load::Ok;
        }
        gCache.erase(it);
        break;
    }

    const int fd = OpenForReading(path);
    if (fd < 0) return errno == ENOENT ? Load::Missing : Load::Failed;
    struct stat fst;
    if (::fstat(fd, &fst) != 0 || !S_ISREG(fst.st_mode) || static_cast<std::uintmax_t>(fst.st_size) > kMaxFileBytes) {
        ::close(fd);
        return Load::Failed;
    }
    std::string bytes;
    bool ok = true;
    try {
        bytes.resize(static_cast<std::size_t>(fst.st_size) + 1);
        std::size_t have = 0;
        for (;;) {
            if (have == bytes.size()) {
                if (bytes.size() > kMaxFileBytes) {
                    ok = false;
                    break;
                }
                bytes.resize(std::min(bytes.size() * 2, kMaxFileBytes + 1));
            }
            const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
            if (got < 0) {
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
            if (got == 0) break;
            have += static_cast<std::size_t>(got);
        }
        bytes.resize(have);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    if (!ok) return Load::Failed;
    Keep(path, StampOf(fst), ParseFile(std::move(bytes)));
    out = &gCache.front();
    return Load::Ok;
}

std::atomic<unsigned> gTempCounter{0};

// Files replaced since the last FlushWrittenFiles, whose data may not be on the disk yet.
std::vector<std::string> gUnflushed;

void NoteUnflushed(const std::string& target) {
    if (std::find(gUnflushed.begin(), gUnflushed.end(), target) == gUnflushed.end()) gUnflushed.push_back(target);
}

bool SyncPath(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

// Replaces (or creates) `target` with `bytes` through a temporary file in the same folder.
// The old file's permissions and, where allowed, its owner are kept. On failure the file
// is as it was and no temporary file is left.
bool ReplaceFile(const std::string& target, const struct stat* old, std::string_view bytes, Stamp& stamp) {
    if (target.empty() || target.back() == '/') return false;
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".%x.%x.tmp", static_cast<unsigned>(::getpid()),
                      gTempCounter.fetch_add(1) ^ static_cast<unsigned>(attempt * 0x9E3779B9u));
        temp = folder + (slash == std::string::npos ? "/." : ".") + base.substr(0, 120) + suffix;
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, old ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    auto fail = [&] {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    if (old) {
        // Owner first: a change of owner clears set-id bits, which fchmod then restores.
        struct stat mine;
        if (::fstat(fd, &mine) == 0 && (mine.st_uid != old->st_uid || mine.st_gid != old->st_gid) &&
            ::fchown(fd, old->st_uid, old->st_gid) != 0) {
            // Not allowed to give the file away: keep at least its group where we may.
            if (::fchown(fd, static_cast<uid_t>(-1), old->st_gid) != 0) {
                // The new file stays ours; its permissions are still the old ones.
            }
        }
        if (::fchmod(fd, old->st_mode & 07777) != 0) return fail();
    }
    if (!WriteAll(fd, bytes.data(), bytes.size())) return fail();
    struct stat st;
    if (::fstat(fd, &st) != 0) return fail();
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail();

    if (old) {
        // Exchanging the two names is as atomic as a rename over the file: at every moment
        // the name holds the old or the new file. Unlike a rename over an existing file it
        // does not make ext4 start writing the new file's data out on the spot (its
        // "auto_da_alloc"), which measured 160 to 300 ms for the 820 writes of a save
        // against about 25 ms; an fdatasync per write measured about 400 ms. The price: a
        // power cut within the kernel's write-back delay (some 30 s) after a save can leave
        // the file empty, where the rename would have left it old or new. The old file,
        // now under the temporary name, then goes.
        // FlushWrittenFiles closes that window once a whole save is done.
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
            ::unlink(temp.c_str());
            stamp = StampOf(st);
            NoteUnflushed(target);
            return true;
        }
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != ENOENT) return fail();
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) return fail();
    stamp = StampOf(st);
    NoteUnflushed(target);
    return true;
}

// Where a write goes: the file a symbolic link points to, so the link stays a link.
bool ResolveTarget(const std::string& path, std::string& target) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* real = ::realpath(path.c_str(), nullptr);
        if (real == nullptr) return false;  // a dangling link: not ours to replace
        target = real;
        std::free(real);
        return true;
    }
    target = path;
    return true;
}

template <class C>
bool WriteDoc(const std::string& path, const std::string& target, const struct stat* old, Doc<C>& doc, AnyDoc* fresh,
              std::string_view section, const std::optional<std::string_view>& key,
              const std::optional<std::string_view>& value) {
    const std::optional<Edit<C>> edit = PlanWrite(doc, section, key, value);
    if (!edit) return true;  // nothing changes: the file is left untouched
    Text<C> newText = EditedText(doc, *edit);
    if (newText.size() * sizeof(C) > kMaxFileBytes) return false;
    Stamp stamp;
    bool ok;
    if constexpr (std::is_same_v<C, char>) {
        ok = ReplaceFile(target, old, newText, stamp);
    } else {
        ok = ReplaceFile(target, old, FileBytes(doc, newText), stamp);
    }
    if (!ok) return false;
    if constexpr (std::is_same_v<C, char>) {
        // A GBK file whose first line now starts with FF FE reads as UTF-16 from now on.
        if (newText.size() >= 2 && Code(newText[0]) == 0xFF && Code(newText[1]) == 0xFE) {
            Keep(path, stamp, ParseFile(std::move(newText)));
            return true;
        }
    }
    ApplyEdit(doc, *edit, std::move(newText));
    if (fresh) {
        Keep(path, stamp, std::move(*fresh));
    } else {
        gCache.front().stamp = stamp;
    }
    return true;
}

bool Write(const std::string& file, const std::string& sectionArg, const std::optional<std::string>& keyArg,
           const std::optional<std::string>& valueArg) {
    const std::string path = gbk::ToNativePath(file);
    if (path.empty()) return false;
    const std::string_view section = CString(sectionArg);
    std::optional<std::string_view> key, value;
    if (keyArg) key = CString(*keyArg);
    if (valueArg) value = CString(*valueArg);

    std::lock_guard lock(gMutex);
    std::string target;
    if (!ResolveTarget(path, target)) return false;
    Cached* cached = nullptr;
    switch (Acquire(path, cached)) {
        case Load::Failed:
            return false;
        case Load::Missing: {
            if (!key || !value) return true;  // nothing to delete
            AnyDoc fresh{Doc<char>{}};
            return WriteDoc(path, target, nullptr, std::get<Doc<char>>(fresh), &fresh, section, key, value);
        }
        case Load::Ok:
            break;
    }
    struct stat old;
    if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return false;
    // A read-only file is not replaced (the Windows functions cannot open it for writing).
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return false;
    try {
        return std::visit([&](auto& doc) { return WriteDoc(path, target, &old, doc, nullptr, section, key, value); },
                          cached->doc);
    } catch (...) {
        Forget(path);  // the kept copy may be half edited; the file is whatever the disk holds
        throw;
    }
}

}  // namespace

std::string ReadConfigItem(const std::string& file, const std::string& section, const std::string& key) {
    try {
        const std::string path = gbk::ToNativePath(file);
        if (path.empty()) return {};
        std::lock_guard lock(gMutex);
        Cached* cached = nullptr;
        if (Acquire(path, cached) != Load::Ok) return {};
        return std::visit([&](const auto& doc) { return ValueOf(doc, section, key); }, cached->doc);
    } catch (...) {  // out of memory on an enormous file: it reads as nothing
        return {};
    }
}

bool WriteConfigItem(const std::string& file, const std::string& section, const std::optional<std::string>& key,
                     const std::optional<std::string>& value) {
    try {
        return Write(file, section, key, value);
    } catch (...) {
        return false;
    }
}

bool FileReadable(const std::string& file) {
    const std::string path = gbk::ToNativePath(file);
    if (path.empty()) return false;
    const int fd = OpenForReading(path);
    if (fd < 0) return false;
    struct stat st;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}

bool FlushWrittenFiles() {
    std::lock_guard lock(gMutex);
    bool ok = true;
    std::vector<std::string> folders;
    for (const std::string& target : gUnflushed) {
        ok = SyncPath(target, O_RDONLY) && ok;
        const std::size_t slash = target.rfind('/');
        std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
    }
    for (const std::string& folder : folders) ok = SyncPath(folder, O_RDONLY | O_DIRECTORY) && ok;
    gUnflushed.clear();
    return ok;
}

void ForgetCachedFiles() {
    std::lock_guard lock(gMutex);
    gCache.clear();
}

}  // namespace platform::ini
