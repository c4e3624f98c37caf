// libFuzzer target for the INI layer: fuzzed file contents, section, key and value.
//
// Input layout (FuzzedDataProvider): the last byte holds flags; from the front, five
// strings ended by a backslash and one other byte (a doubled backslash is one backslash):
// section, key, value, a second section and key; the rest is the file.
//
// Checked on every input: no crash, no hang, reads never longer than 10239 bytes, the kept
// copy answers like a fresh parse, a write to a regular file succeeds and changes the file
// in one place only (GBK files, clean texts), and a written key reads back as written, modulo the
// trimming, quote and length rules, whenever its texts cannot turn into other syntax
// (no CR, LF or zero byte, no half character at the end, no "=" in the key, ...).
// Writing the same value again leaves the file as it is.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gbk.h"
#include "platform/ini.h"

namespace {

using platform::ini::ForgetCachedFiles;
using platform::ini::ReadConfigItem;
using platform::ini::WriteConfigItem;

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "ini_fuzz: check failed: %s\n", what);
        std::abort();
    }
}

const std::string& Folder() {
    // Never destroyed, so the clean-up at exit may still use it.
    static const std::string& folder = *[] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/ini_fuzz.XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        auto* made = new std::string(name.data());
        std::atexit([] {  // a run that ends normally leaves nothing behind
            ::unlink((Folder() + "/fuzz.ini").c_str());
            ::rmdir(Folder().c_str());
        });
        return made;
    }();
    return folder;
}

void PutFile(const std::string& path, std::string_view bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    Check(f != nullptr, "fixture file opens");
    Check(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(), "fixture file written");
    std::fclose(f);
}

std::string GetFile(const std::string& path) {
    std::string out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    std::fclose(f);
    return out;
}

// ---- An independent model of the rules, for texts the harness calls clean.

bool IsBlank(unsigned c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
bool IsLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// The characters of a GBK text by the rules: a lead byte takes the next byte with it.
std::vector<std::string_view> Chars(std::string_view s) {
    std::vector<std::string_view> chars;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = IsLead(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
        chars.push_back(s.substr(i, len));
        i += len;
    }
    return chars;
}

bool IsSingle(std::string_view c, char what) { return c.size() == 1 && c[0] == what; }

// A text that stays one piece of one line wherever the writer puts it.
bool Clean(std::string_view s, bool utf16) {
    if (s.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos) return false;
    const auto chars = Chars(s);
    if (!chars.empty() && chars.back().size() == 1 && IsLead(static_cast<unsigned char>(chars.back()[0])))
        return false;  // half a character: it would take the next syntax byte
    // In a UTF-16 file every character must be one code unit, or bytes that were one
    // character here could be syntax there.
    if (utf16 && platform::gbk::ToUtf16(s).size() != chars.size()) return false;
    return true;
}

bool CleanKey(std::string_view key, bool utf16) {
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
bool BlankUnit(C c) {
    return IsBlank(static_cast<unsigned>(static_cast<std::make_unsigned_t<C>>(c)));
}

// What reading gives for a value written as `value`.
std::string ExpectedValue(std::string_view value, bool utf16) {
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
    std::u16string u = platform::gbk::ToUtf16(value);
    std::size_t b = 0, e = u.size();
    while (b < e && BlankUnit(u[b])) ++b;
    while (e > b && BlankUnit(u[e - 1])) --e;
    if (e - b >= 2 && (u[b] == u'"' || u[b] == u'\'') && u[e - 1] == u[b]) {
        ++b;
        --e;
    }
    const std::string gbk = platform::gbk::FromUtf16(std::u16string_view(u).substr(b, e - b));
    for (std::size_t i = 0; i < gbk.size();) {
        const std::size_t len = platform::gbk::CharLength(gbk, i);
        if (out.size() + len > 10239) break;
        out.append(gbk, i, len);
        i += len;
    }
    return out;
}

bool HasTrailingBlank(std::string_view value, bool utf16) {
    if (utf16) {
        const std::u16string u = platform::gbk::ToUtf16(value);
        return !u.empty() && BlankUnit(u.back());
    }
    const auto chars = Chars(value);
    return !chars.empty() && chars.back().size() == 1 && BlankUnit(chars.back()[0]);
}

// Lines by the rules (a lead byte takes even a CR or an LF with it), ends included.
std::vector<std::string_view> Lines(std::string_view s) {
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
void CheckLocalChange(std::string_view before, std::string_view after) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::uint8_t flags = input.ConsumeIntegral<std::uint8_t>();
    const std::string section = input.ConsumeRandomLengthString(64);
    const std::string key = input.ConsumeRandomLengthString(64);
    const std::string value = input.ConsumeRandomLengthString(16384);
    const std::string section2 = input.ConsumeRandomLengthString(64);
    const std::string key2 = input.ConsumeRandomLengthString(64);
    std::string content = input.ConsumeRemainingBytesAsString();
    if (flags & 1) content.insert(0, "\xFF\xFE");

    const std::string file = Folder() + "/fuzz.ini";
    ForgetCachedFiles();  // the same path is rewritten faster than the clock ticks
    if (flags & 2) {
        ::unlink(file.c_str());
        content.clear();
    } else {
        PutFile(file, content);
    }
    const bool utf16 = content.size() >= 2 && static_cast<unsigned char>(content[0]) == 0xFF &&
                       static_cast<unsigned char>(content[1]) == 0xFE;

    // Reading: bounded, and the kept copy answers the same.
    const std::string read = ReadConfigItem(file, section, key);
    Check(read.size() <= 10239, "a value is at most 10239 bytes");
    Check(ReadConfigItem(file, section, key) == read, "a second read answers the same");
    const std::string other = ReadConfigItem(file, section2, key2);
    Check(other.size() <= 10239, "a value is at most 10239 bytes");

    // Writing into a regular file in a folder of ours always succeeds.
    Check(WriteConfigItem(file, section, key, value), "the write succeeds");
    const std::string after = GetFile(file);
    if (flags & 2) Check(!after.empty(), "a new file exists");

    // A GBK file whose new first line starts with FF FE has become a UTF-16 file.
    const bool utf16After = after.size() >= 2 && static_cast<unsigned char>(after[0]) == 0xFF &&
                            static_cast<unsigned char>(after[1]) == 0xFE;
    const bool clean = utf16After == utf16 && Clean(section, utf16) && CleanKey(key, utf16) && Clean(value, utf16);
    if (clean && !utf16 && !(flags & 2)) CheckLocalChange(content, after);
    const std::string back = ReadConfigItem(file, section, key);
    if (clean) Check(back == ExpectedValue(value, utf16), "a written key reads back as written");

    // The kept copy after the edit answers like a fresh parse of the file.
    const std::string other2 = ReadConfigItem(file, section2, key2);
    ForgetCachedFiles();
    Check(ReadConfigItem(file, section, key) == back, "kept copy and file agree (key)");
    Check(ReadConfigItem(file, section2, key2) == other2, "kept copy and file agree (other key)");

    // The same value once more changes nothing.
    if (clean && !HasTrailingBlank(value, utf16)) {
        Check(WriteConfigItem(file, section, key, value), "the second write succeeds");
        Check(GetFile(file) == after, "writing the value already there changes nothing");
    }
    return 0;
}
