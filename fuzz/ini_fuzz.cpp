// libFuzzer target for the INI document layer, in memory: fuzzed file contents, section,
// key and value.
//
// Input layout (FuzzedDataProvider): the last byte holds flags; from the front, five
// strings ended by a backslash and one other byte (a doubled backslash is one backslash):
// section, key, value, a second section and key; the rest is the file. Flags: 1 puts a
// UTF-16LE mark before the file, 2 drops the file; of the six high bits, exactly 4, 16 and
// 64 repeat the value past the read limit, exactly 8, 32 and 128 repeat the file to some
// 12 KB (one input in 64 each, so that most inputs stay short and fast).
//
// Built twice: ini_read_fuzz (QLB_FUZZ_READS_ONLY) checks the round trip and the reads only,
// at many times the inputs a second; ini_fuzz checks the writes too.
//
// Checked on every input: no crash, no hang; bytes parsed and written back unchanged are
// identical; reads of a GBK file agree with an independent model of the rules
// (docs/ini-format.md) and are never longer than 10239 bytes; a batch of writes, repeated
// keys among them, gives what its writes give one by one; after a write the document
// answers like a fresh parse of its bytes; a write changes the file in one place only (GBK files, clean texts); a
// written key reads back as written, modulo the trimming, quote and length rules, whenever
// its texts cannot turn into other syntax (no CR, LF or zero byte, no half character at
// the end, no "=" in the key, ...); writing the same value again changes nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ini/document.h"
#include "text/gbk.h"

namespace {

using ini::Document;

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "ini_fuzz: check failed: %s\n", what);
        std::abort();
    }
}

// The model is the oracle, not the code under test: coverage of it would only slow the
// fuzzer down and steer it by the model's branches.
#define QLB_MODEL __attribute__((no_sanitize("coverage")))

// ---- An independent model of the rules, for texts the harness calls clean.

QLB_MODEL bool IsBlank(unsigned c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
QLB_MODEL bool IsLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// The characters of a GBK text by the rules: a lead byte takes the next byte with it.
QLB_MODEL std::vector<std::string_view> Chars(std::string_view s) {
    std::vector<std::string_view> chars;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = IsLead(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
        chars.push_back(s.substr(i, len));
        i += len;
    }
    return chars;
}

QLB_MODEL bool IsSingle(std::string_view c, char what) { return c.size() == 1 && c[0] == what; }

// A text that stays one piece of one line wherever the writer puts it.
QLB_MODEL bool Clean(std::string_view s, bool utf16) {
    if (s.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos) return false;
    const auto chars = Chars(s);
    if (!chars.empty() && chars.back().size() == 1 && IsLead(static_cast<unsigned char>(chars.back()[0])))
        return false;  // half a character: it would take the next syntax byte
    // In a UTF-16 file every character must be one code unit, or bytes that were one
    // character here could be syntax there.
    if (utf16 && gbk::ToUtf16(s).size() != chars.size()) return false;
    return true;
}

QLB_MODEL bool CleanKey(std::string_view key, bool utf16) {
    if (!Clean(key, utf16)) return false;
    const auto chars = Chars(key);
    std::size_t i = 0;
    while (i < chars.size() && chars[i].size() == 1 && IsBlank(static_cast<unsigned char>(chars[i][0]))) ++i;
    if (i < chars.size() && IsSingle(chars[i], '[')) return false;  // might become a header
    for (auto c : chars)
        if (IsSingle(c, '=')) return false;
    return true;
}

template <class C>
QLB_MODEL bool BlankUnit(C c) {
    return IsBlank(static_cast<unsigned>(static_cast<std::make_unsigned_t<C>>(c)));
}

// What reading gives for a value written as `value`.
QLB_MODEL std::string ExpectedValue(std::string_view value, bool utf16) {
    std::string out;
    if (!utf16) {
        auto chars = Chars(value);
        std::size_t b = 0, e = chars.size();
        while (b < e && chars[b].size() == 1 && BlankUnit(chars[b][0])) ++b;
        while (e > b && chars[e - 1].size() == 1 && BlankUnit(chars[e - 1][0])) --e;
        if (e - b >= 2 && chars[b].size() == 1 && (chars[b][0] == '"' || chars[b][0] == '\'') &&
            chars[e - 1].size() == 1 && chars[e - 1][0] == chars[b][0]) {
            ++b;
            --e;
        }
        for (std::size_t i = b; i < e; ++i) {
            if (out.size() + chars[i].size() > 10239) break;
            out += chars[i];
        }
        return out;
    }
    std::u16string u = gbk::ToUtf16(value);
    std::size_t b = 0, e = u.size();
    while (b < e && BlankUnit(u[b])) ++b;
    while (e > b && BlankUnit(u[e - 1])) --e;
    if (e - b >= 2 && (u[b] == u'"' || u[b] == u'\'') && u[e - 1] == u[b]) {
        ++b;
        --e;
    }
    const std::string gbk = gbk::FromUtf16(std::u16string_view(u).substr(b, e - b));
    for (std::size_t i = 0; i < gbk.size();) {
        const std::size_t len = gbk::CharLength(gbk, i);
        if (out.size() + len > 10239) break;
        out.append(gbk, i, len);
        i += len;
    }
    return out;
}

QLB_MODEL bool HasTrailingBlank(std::string_view value, bool utf16) {
    if (utf16) {
        const std::u16string u = gbk::ToUtf16(value);
        return !u.empty() && BlankUnit(u.back());
    }
    const auto chars = Chars(value);
    return !chars.empty() && chars.back().size() == 1 && BlankUnit(chars.back()[0]);
}

// Lines by the rules (a lead byte takes even a CR or an LF with it), ends included.
QLB_MODEL std::vector<std::string_view> Lines(std::string_view s) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == '\n' || s[i] == '\r') {
            const std::size_t end = (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ? i + 2 : i + 1;
            lines.push_back(s.substr(start, end - start));
            start = i = end;
            continue;
        }
        i += IsLead(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
    }
    if (start < s.size()) lines.push_back(s.substr(start));
    return lines;
}

// The write touched one place: at most one old line went, at most three new ones came.
QLB_MODEL void CheckLocalChange(std::string_view before, std::string_view after) {
    const auto a = Lines(before), b = Lines(after);
    std::size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
           a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    Check(a.size() - prefix - suffix <= 1, "at most one old line changed");
    Check(b.size() - prefix - suffix <= 3, "at most three new lines");
}

// Case-insensitive for single-byte ASCII letters, whole characters only.
QLB_MODEL bool ModelNamesEqual(std::string_view a, std::string_view b) {
    const auto x = Chars(a), y = Chars(b);
    if (x.size() != y.size()) return false;
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i].size() != y[i].size()) return false;
        if (x[i].size() == 1 ? fold(x[i][0]) != fold(y[i][0]) : x[i] != y[i]) return false;
    }
    return true;
}

QLB_MODEL std::vector<std::string_view> TrimChars(std::vector<std::string_view> chars) {
    std::size_t b = 0, e = chars.size();
    while (b < e && chars[b].size() == 1 && IsBlank(static_cast<unsigned char>(chars[b][0]))) ++b;
    while (e > b && chars[e - 1].size() == 1 && IsBlank(static_cast<unsigned char>(chars[e - 1][0]))) --e;
    return std::vector<std::string_view>(chars.begin() + static_cast<std::ptrdiff_t>(b),
                                         chars.begin() + static_cast<std::ptrdiff_t>(e));
}

QLB_MODEL std::string Join(const std::vector<std::string_view>& chars) {
    std::string out;
    for (auto c : chars) out += c;
    return out;
}

// The argument as the Windows A functions take it: up to its first zero byte, trimmed.
QLB_MODEL std::string ModelArgument(std::string_view s) { return Join(TrimChars(Chars(s.substr(0, s.find('\0'))))); }

// What GetPrivateProfileStringA answers for a GBK file, straight from docs/ini-format.md,
// line by line.
QLB_MODEL std::string ModelRead(std::string_view file, std::string_view sectionArg, std::string_view keyArg) {
    const std::string section = ModelArgument(sectionArg), key = ModelArgument(keyArg);
    bool inSection = section.empty(), seenSection = section.empty();
    for (std::string_view line : Lines(file)) {
        std::vector<std::string_view> chars = Chars(line);
        // The line end: LF, CR or CR LF as whole characters at the end.
        if (!chars.empty() && IsSingle(chars.back(), '\n')) chars.pop_back();
        if (!chars.empty() && IsSingle(chars.back(), '\r')) chars.pop_back();
        chars = TrimChars(std::move(chars));
        if (chars.empty()) continue;
        std::size_t lastBracket = std::string_view::npos;
        for (std::size_t i = 0; i < chars.size(); ++i)
            if (IsSingle(chars[i], ']')) lastBracket = i;
        if (IsSingle(chars[0], '[') && lastBracket != std::string_view::npos) {
            if (inSection) return {};  // the first section of the name ended without the key
            const std::string name = Join(TrimChars({chars.begin() + 1, chars.begin() + lastBracket}));
            // Only the first section of a name; the lines above the first header are the first "".
            if (!seenSection && !name.empty() && ModelNamesEqual(name, section)) inSection = seenSection = true;
            continue;
        }
        if (!inSection) continue;
        std::size_t equals = 0;
        while (equals < chars.size() && !IsSingle(chars[equals], '=')) ++equals;
        const std::string name = Join(TrimChars({chars.begin(), chars.begin() + equals}));
        if (!ModelNamesEqual(name, key)) continue;
        if (equals == chars.size()) return {};
        std::vector<std::string_view> value = TrimChars({chars.begin() + equals + 1, chars.end()});
        if (value.size() >= 2 && value.front().size() == 1 && (value.front()[0] == '"' || value.front()[0] == '\'') &&
            value.back() == value.front()) {
            value.erase(value.begin());
            value.pop_back();
        }
        std::string out;
        for (auto c : value) {
            if (IsSingle(c, '\0') || out.size() + c.size() > 10239) break;
            out += c;
        }
        return out;
    }
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::uint8_t flags = input.ConsumeIntegral<std::uint8_t>();
    const std::string section = input.ConsumeRandomLengthString(64);
    const std::string key = input.ConsumeRandomLengthString(64);
    std::string value = input.ConsumeRandomLengthString(16384);
    const std::string section2 = input.ConsumeRandomLengthString(64);
    const std::string key2 = input.ConsumeRandomLengthString(64);
    std::string content = input.ConsumeRemainingBytesAsString();
    if (flags & 1) content.insert(0, "\xFF\xFE");
    // Values past the 10239-byte cut and long files from short inputs, which keep the
    // fuzzer fast: the value, or the file's text, repeated.
    if ((flags & 0xFC) == 0x54 && !value.empty())
        while (value.size() < 10300) value += value;
    if ((flags & 0xFC) == 0xA8 && !content.empty())
        while (content.size() < 12000) content += content;
    if (flags & 2) content.clear();
    const bool utf16 = content.size() >= 2 && static_cast<unsigned char>(content[0]) == 0xFF &&
                       static_cast<unsigned char>(content[1]) == 0xFE;

    // Parsed and written back unchanged: the same bytes.
    Document doc = Document::Parse(content);
    Check(doc.Bytes() == content, "bytes parsed and written back are identical");

    // Reading: bounded, and by the rules.
    const std::string read = doc.Read(section, key);
    Check(read.size() <= 10239, "a value is at most 10239 bytes");
    const std::string other = doc.Read(section2, key2);
    Check(other.size() <= 10239, "a value is at most 10239 bytes");
    if (!utf16) {
        Check(read == ModelRead(content, section, key), "a read follows the rules");
        Check(other == ModelRead(content, section2, key2), "a read follows the rules (other key)");
    }
#ifdef QLB_FUZZ_READS_ONLY
    return 0;
#endif

    // Many reads and writes at once answer what they answer one by one.
    const std::vector<std::string> both = doc.Read({{section, key}, {section2, key2}});
    Check(both.size() == 2 && both[0] == read && both[1] == other, "a batch of reads answers as single reads");
    {
        // Repeated keys too: the same key again with another value, and back to the value
        // it read (the two sections or keys may also be one name in two spellings).
        const std::vector<Document::Entry> entries = {
            {section, key, value}, {section2, key2, value}, {section, key2, section2},
            {section2, key, key},  {section, key, key2},    {section, key, read},
        };
        Document batch = Document::Parse(content), single = Document::Parse(content);
        const bool batchOk = batch.Write(entries);
        bool singleOk = true;
        for (const Document::Entry& e : entries)
            singleOk = single.Write(e.section, std::string_view(e.key), std::string_view(e.value)) && singleOk;
        Check(batchOk && singleOk, "the writes succeed");
        Check(batch.Bytes() == single.Bytes(), "a batch of writes gives what the writes one by one give");
    }

    // A write into a file under the size limit always succeeds.
    Check(doc.Write(section, std::string_view(key), std::string_view(value)), "the write succeeds");
    const std::string after = doc.Bytes();
    if (flags & 2) Check(!after.empty(), "a new file has the key");

    // A GBK file whose new first line starts with FF FE has become a UTF-16 file.
    const bool utf16After = after.size() >= 2 && static_cast<unsigned char>(after[0]) == 0xFF &&
                            static_cast<unsigned char>(after[1]) == 0xFE;
    const bool clean = utf16After == utf16 && Clean(section, utf16) && CleanKey(key, utf16) && Clean(value, utf16);
    if (clean && !utf16 && !(flags & 2)) CheckLocalChange(content, after);
    const std::string back = doc.Read(section, key);
    if (clean) Check(back == ExpectedValue(value, utf16), "a written key reads back as written");

    // The edited document answers like a fresh parse of its bytes, and like the rules.
    const Document fresh = Document::Parse(after);
    Check(fresh.Read(section, key) == back, "edited and fresh documents agree (key)");
    Check(fresh.Read(section2, key2) == doc.Read(section2, key2), "edited and fresh documents agree (other key)");
    if (!utf16After) Check(back == ModelRead(after, section, key), "a read after a write follows the rules");

    // The same value once more changes nothing.
    if (clean && !HasTrailingBlank(value, utf16)) {
        Check(doc.Write(section, std::string_view(key), std::string_view(value)), "the second write succeeds");
        Check(doc.Bytes() == after, "writing the value already there changes nothing");
    }
    return 0;
}
