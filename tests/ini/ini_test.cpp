// The private-profile rules of docs/ini-format.md, one table row per rule, on fixture
// files written byte for byte. The Chinese literals are compiled to GBK bytes (the logic's
// execution character set, GB18030, which is GBK for all of them).
#include "ini/file.h"
#include "ini/store.h"
#include "tests/support/ini_files.h"
#include "tests/support/named_cases.h"

#include <chrono>
#include <dirent.h>
#include <time.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using ini::Document;
using ini::FileReadable;
using ini::ForgetCachedFiles;
using ini::ReadConfigItem;
using ini::WriteConfigItem;
using namespace inifiles;

std::string Hex(std::string_view bytes, std::size_t max = 200) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < bytes.size() && i < max; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out += static_cast<char>(b);
        } else {
            out += "\\x";
            out += digits[b >> 4];
            out += digits[b & 15];
        }
    }
    if (bytes.size() > max) out += "...(" + std::to_string(bytes.size()) + " bytes)";
    return out;
}

// A UTF-16LE file: the byte-order mark and the units, built explicitly.
std::string Utf16Le(std::u16string_view text) {
    std::string out = "\xFF\xFE";
    for (char16_t u : text) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

double Seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// A file's access or modification time, as stat gives it and utimensat takes it.
using FileTime = decltype(stat::st_mtim);

std::string Utf8(const char8_t* text) { return std::string(reinterpret_cast<const char*>(text)); }

class IniTest : public ::testing::Test {
protected:
    void SetUp() override { ForgetCachedFiles(); }
    TempFolder folder_;
};

// ---------------------------------------------------------------------------------------
// Reading: one row per rule.

struct ReadRow {
    const char* name;
    std::string file;
    std::string section;
    std::string key;
    std::string expected;
};

std::ostream& operator<<(std::ostream& os, const ReadRow& row) { return os << row.name; }

const std::string k10239(10239, 'a');

const ReadRow kReadRows[] = {
    // Lines end at CR LF, LF or a lone CR; a last line without a line end still counts.
    {"CrLf", "[s]\r\nk=v\r\n", "s", "k", "v"},
    {"LfOnly", "[s]\nk=v\nj=w\n", "s", "j", "w"},
    {"LoneCr", "[s]\rk=v\rj=w\r", "s", "j", "w"},
    {"MixedLineEnds", "[a]\r\nx=1\n[s]\rk=v\r\n", "s", "k", "v"},
    {"NoFinalLineEnd", "[s]\r\nk=v", "s", "k", "v"},
    {"CrCrLfIsTwoLines", "[s]\r\r\nk=v\r\n", "s", "k", "v"},
    // Syntax is found in characters: a lead byte takes the next byte with it.
    {"SectionTrailByte5D", "[\xB5\x5D]\r\nk=v\r\n", "\xB5\x5D", "k", "v"},
    {"SectionTrailByte5DWithText", "[区\xB5\x5D块]\r\nk=v\r\n", "区\xB5\x5D块", "k", "v"},
    {"TrailByte5DIsNoBracket", "[\xB5]\r\nk=v\r\n", "\xB5", "k", ""},
    {"TrailByte5DLineIsOrdinary", "[\xB5]\r\nk=v\r\n", "", "k", "v"},
    {"TrailByte5BIsNoBracket", "\xB5[s]\r\nk=v\r\n", "s", "k", ""},
    {"TrailByte5CIsPartOfName", "[s]\r\n\xB1\x5C=v\r\n", "s", "\xB1\x5C", "v"},
    {"TrailByte3DIsNoEquals", "[s]\r\nk\xB5=1=2\r\n", "s", "k\xB5=1", "2"},
    {"KeyTrailByteLetterExact", "[s]\r\n\x81\x41=v\r\n", "s", "\x81\x41", "v"},
    {"KeyTrailByteLetterNotFolded", "[s]\r\n\x81\x41=v\r\n", "s", "\x81\x61", ""},
    {"LeadByteTakesLineEnd", "[s]\r\nk=\xB5\nj=2\r\n", "s", "j", ""},
    {"LeadByteTakesLineEndValue", "[s]\r\nk=\xB5\nj=2\r\n", "s", "k", "\xB5\nj=2"},
    {"LeadByteAtEndOfFile", "[s]\r\nk=v\xB5", "s", "k", "v\xB5"},
    {"TrailByteBlankIsNoBlank", "[s]\r\nk=v\xB5 \r\n", "s", "k", "v\xB5 "},
    // Blanks: space, tab, vertical tab, form feed; ignored at the ends of lines and names.
    {"BlanksAroundEverything", " \t[\v s \f]\t \r\n \t k \v=\f v \t\r\n", "s", "k", "v"},
    {"BlanksAroundArguments", "[s]\r\nk=v\r\n", " \ts\v ", "\f k \t", "v"},
    {"BlanksInsideNameMustMatch", "[s]\r\na b=v\r\n", "s", "a  b", ""},
    {"BlanksInsideNameExact", "[s]\r\na \tb=v\r\n", "s", "a \tb", "v"},
    {"BlanksInsideValueKept", "[s]\r\nk= a \t b \r\n", "s", "k", "a \t b"},
    {"IdeographicSpaceIsNoBlank", "[s]\r\nk=\xA1\xA1v\xA1\xA1\r\n", "s", "k", "\xA1\xA1v\xA1\xA1"},
    {"IdeographicSpaceInName", "[s]\r\n\xA1\xA1k=v\r\n", "s", "k", ""},
    {"CarriageReturnIsNoBlank", "[s]\r\nk=v\r\r\n", "s", "k", "v"},
    // Section headers: first non-blank "[" and a "]"; the name runs to the last "]".
    {"HeaderToLastBracket", "[a]b]\r\nk=v\r\n", "a]b", "k", "v"},
    {"HeaderTextAfterLastBracketIgnored", "[s] ; note\r\nk=v\r\n", "s", "k", "v"},
    {"HeaderLastBracketWins", "[s]x]y\r\nk=v\r\n", "s]x", "k", "v"},
    {"HeaderNotStartingWithBracket", "x[s]\r\nk=v\r\n", "s", "k", ""},
    {"BracketWithoutCloseIsOrdinary", "[s]\r\n[t\r\nk=v\r\n", "s", "k", "v"},
    {"BracketWithoutCloseIsEntry", "[s]\r\n[t\r\nk=v\r\n", "s", "[t", ""},
    {"BracketWithoutCloseAndEquals", "[s]\r\n[t=1\r\n", "s", "[t", "1"},
    {"HeaderWithEquals", "[a=b]\r\nk=v\r\n", "a=b", "k", "v"},
    // Entries: the first "=" splits; a line without "=" has no value.
    {"FirstEquals", "[s]\r\nk=a=b\r\n", "s", "k", "a=b"},
    {"NameBeforeFirstEquals", "[s]\r\nk x = 1 = 2\r\n", "s", "k x", "1 = 2"},
    {"EntryWithoutEquals", "[s]\r\nk\r\n", "s", "k", ""},
    {"EntryWithoutEqualsShadowsLater", "[s]\r\nk\r\nk=v\r\n", "s", "k", ""},
    {"EmptyValue", "[s]\r\nk=\r\n", "s", "k", ""},
    {"BlankValue", "[s]\r\nk= \t \r\n", "s", "k", ""},
    {"EmptyKeyName", "[s]\r\n=v\r\n", "s", "", "v"},
    // Lines above the first header: the section with the empty name, the first of that name.
    {"LinesAboveFirstHeader", "k=v\r\n[s]\r\nk=w\r\n", "", "k", "v"},
    {"LinesAboveFirstHeaderBlankSection", "k=v\r\n[s]\r\n", " \t", "k", "v"},
    {"EmptyBracketsNotReached", "[]\r\nk=v\r\n", "", "k", ""},
    {"EmptyBracketsAfterPreamble", "a=1\r\n[]\r\nk=v\r\n", "", "a", "1"},
    {"BlankBracketsNotReached", "[ \t ]\r\nk=v\r\n", "", "k", ""},
    // Case: ASCII letters only, whole characters.
    {"SectionCaseInsensitive", "[Section]\r\nk=v\r\n", "sECTION", "k", "v"},
    {"KeyCaseInsensitive", "[s]\r\nKey=v\r\n", "s", "kEY", "v"},
    {"FullWidthLettersNotFolded", "[s]\r\n\xA3\xC1=v\r\n", "s", "\xA3\xE1", ""},
    {"ChineseSectionExact", "[区块指令1]\r\n数据1=AB\r\n", "区块指令1", "数据1", "AB"},
    // Duplicates: the first section, the first key.
    {"DuplicateSectionFirstWins", "[s]\r\nk=1\r\n[s]\r\nk=2\r\nj=3\r\n", "s", "k", "1"},
    {"DuplicateSectionSecondUnreached", "[s]\r\nk=1\r\n[S]\r\nj=3\r\n", "s", "j", ""},
    {"DuplicateKeyFirstWins", "[s]\r\nk=1\r\nK=2\r\n", "s", "k", "1"},
    // Quotes: one pair of the same quote around at least two characters.
    {"DoubleQuotes", "[s]\r\nk=\"v\"\r\n", "s", "k", "v"},
    {"SingleQuotes", "[s]\r\nk='v'\r\n", "s", "k", "v"},
    {"QuotesKeepInnerBlanks", "[s]\r\nk= \" v \" \r\n", "s", "k", " v "},
    {"OnePairOnly", "[s]\r\nk=\"\"x\"\"\r\n", "s", "k", "\"x\""},
    {"EmptyQuotes", "[s]\r\nk=\"\"\r\n", "s", "k", ""},
    {"LoneQuote", "[s]\r\nk=\"\r\n", "s", "k", "\""},
    {"MixedQuotes", "[s]\r\nk=\"v'\r\n", "s", "k", "\"v'"},
    {"QuoteOnlyAtStart", "[s]\r\nk=\"v\r\n", "s", "k", "\"v"},
    {"QuoteInsideValue", "[s]\r\nk=a\"b\"\r\n", "s", "k", "a\"b\""},
    {"QuoteAsTrailByteIsNoQuote", "[s]\r\nk=\"v\xB5\"\r\n", "s", "k", "\"v\xB5\""},
    {"QuotesAroundChinese", "[s]\r\nk=\"测试\"\r\n", "s", "k", "测试"},
    {"QuotedKeyNameIsName", "[s]\r\n\"k\"=v\r\n", "s", "k", ""},
    {"QuotedKeyNameFound", "[s]\r\n\"k\"=v\r\n", "s", "\"k\"", "v"},
    // Comments are not special.
    {"SemicolonKeyFound", "[s]\r\n;k=v\r\n", "s", ";k", "v"},
    {"HashKeyFound", "[s]\r\n#k=v\r\n", "s", "#k", "v"},
    {"NoEndOfLineComment", "[s]\r\nv=1 ; x\r\n", "s", "v", "1 ; x"},
    {"CommentedOutKeyIsNotKey", "[s]\r\n;k=v\r\n", "s", "k", ""},
    // Missing things read as the empty text.
    {"MissingSection", "[s]\r\nk=v\r\n", "t", "k", ""},
    {"MissingKey", "[s]\r\nk=v\r\n", "s", "j", ""},
    {"EmptyFile", "", "s", "k", ""},
    {"KeyOfOtherSection", "[s]\r\nk=v\r\n[t]\r\n", "t", "k", ""},
    // The 10239-byte cut, never inside a character.
    {"Value10239", "[s]\r\nk=" + k10239 + "\r\n", "s", "k", k10239},
    {"Value10240", "[s]\r\nk=" + k10239 + "b\r\n", "s", "k", k10239},
    {"ValueCharacterStraddlesCut", "[s]\r\nk=" + std::string(10238, 'a') + "中\r\n", "s", "k", std::string(10238, 'a')},
    {"ValueCharacterEndsAtCut", "[s]\r\nk=" + std::string(10237, 'a') + "中x\r\n", "s", "k",
     std::string(10237, 'a') + "中"},
    {"QuotedValueCutAfterQuotes", "[s]\r\nk=\"" + k10239 + "b\"\r\n", "s", "k", k10239},
    // UTF-16LE with a byte-order mark; a UTF-8 mark is only bytes.
    {"Utf16Le", Utf16Le(u"[s]\r\nk=值\r\n"), "s", "k", "值"},
    {"Utf16LeChineseNames", Utf16Le(u"[区块指令1]\r\n数据1=中文 \r\n"), "区块指令1", "数据1", "中文"},
    {"Utf16LeCaseAndQuotes", Utf16Le(u"\r\n[Sec]\nKey = \"x y\"\r"), "sec", "key", "x y"},
    {"Utf16LeNoGbkForm", Utf16Le(u"[s]\r\nk=\u00e9\u20ac\r\n"), "s", "k", "\xA8\xA6\x80"},
    {"Utf16LeOddLastByte", Utf16Le(u"[s]\r\nk=v\r\n") + "x", "s", "k", "v"},
    {"Utf16LeLongValueCut", Utf16Le(u"[s]\r\nk=" + std::u16string(5119, u'值') + u"\r\n"), "s", "k",
     [] {
         std::string s;
         for (int i = 0; i < 5119; ++i) s += "值";
         return s;
     }()},
    {"Utf16LeLongValueStraddles", Utf16Le(u"[s]\r\nk=ab" + std::u16string(5119, u'值') + u"\r\n"), "s", "k",
     [] {
         std::string s = "ab";
         for (int i = 0; i < 5118; ++i) s += "值";
         return s;
     }()},
    {"Utf8MarkIsBytes", "\xEF\xBB\xBF[s]\r\nk=v\r\n", "s", "k", ""},
    {"Utf8MarkIsBytesPreamble", "\xEF\xBB\xBF[s]\r\nk=v\r\n", "", "k", "v"},
    {"Utf16BigEndianIsBytes", "\xFE\xFF\x00[\x00s\x00]", "s", "k", ""},
    // The caller gets a C string; its arguments are C strings.
    {"ValueEndsAtZero", "[s]\r\nk=a\0b\r\n"s, "s", "k", "a"},
    {"ZeroAsTrailByteIsNoEnd", "[s]\r\nk=a\xB5\0b\r\n"s, "s", "k", "a\xB5\0b"s},
    {"ArgumentEndsAtZero", "[s]\r\nk=v\r\n", "s\0t"s, "k\0j"s, "v"},
};

class IniRead : public IniTest, public ::testing::WithParamInterface<ReadRow> {};

TEST_P(IniRead, Rule) {
    const ReadRow& row = GetParam();
    const std::string file = folder_ / "fixture.ini";
    PutFile(file, row.file);
    EXPECT_EQ(Hex(ReadConfigItem(file, row.section, row.key), 20000), Hex(row.expected, 20000))
        << "file: " << Hex(row.file);
    // The same from the kept copy.
    EXPECT_EQ(ReadConfigItem(file, row.section, row.key), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, IniRead, ::testing::ValuesIn(kReadRows), named_cases::ByName());

TEST_F(IniTest, MissingFileReadsEmpty) {
    EXPECT_EQ(ReadConfigItem(folder_ / "none.ini", "s", "k"), "");
    EXPECT_EQ(ReadConfigItem(folder_ / "no/such/folder.ini", "s", "k"), "");
    EXPECT_EQ(ReadConfigItem("", "s", "k"), "");
}

// ---------------------------------------------------------------------------------------
// Writing: one row per rule.

struct WriteRow {
    const char* name;
    std::optional<std::string> before;  // none: the file does not exist
    std::string section;
    std::optional<std::string> key;
    std::optional<std::string> value;
    std::optional<std::string> after;  // none: the file does not exist afterwards
};

std::ostream& operator<<(std::ostream& os, const WriteRow& row) { return os << row.name; }

const WriteRow kWriteRows[] = {
    // An existing key: only its line changes, to name=value, ended like before.
    {"ReplaceKeepsOtherLines", "; c\r\n[s]\r\n  k = 1 \r\n\r\n\tj=2\n", "s", "k", "3",
     "; c\r\n[s]\r\nk=3\r\n\r\n\tj=2\n"},
    {"ReplaceKeepsSpelling", "[Sec]\r\nKey=1\r\n", "sec", "kEY", "2", "[Sec]\r\nKey=2\r\n"},
    {"ReplaceLfLine", "[s]\nk=1\nj=2\n", "s", "k", "5", "[s]\nk=5\nj=2\n"},
    {"ReplaceLoneCrLine", "[s]\rk=1\rj=2\r", "s", "k", "5", "[s]\rk=5\rj=2\r"},
    {"ReplaceLastLineWithoutEnd", "[s]\r\nk=1", "s", "k", "5", "[s]\r\nk=5"},
    {"ReplaceEntryWithoutEquals", "[s]\r\nk\r\n", "s", "k", "v", "[s]\r\nk=v\r\n"},
    {"ReplaceFirstOfDuplicateKeys", "[s]\r\nk=1\r\nk=2\r\n", "s", "k", "3", "[s]\r\nk=3\r\nk=2\r\n"},
    {"ReplaceInFirstOfDuplicateSections", "[s]\r\nk=1\r\n[s]\r\nk=2\r\n", "s", "k", "3",
     "[s]\r\nk=3\r\n[s]\r\nk=2\r\n"},
    {"AddToFirstOfDuplicateSections", "[s]\r\na=1\r\n[s]\r\nk=2\r\n", "s", "k", "3",
     "[s]\r\na=1\r\nk=3\r\n[s]\r\nk=2\r\n"},
    {"ReplaceGbkKeyTrailLetter", "[s]\r\n\x81\x41=1\r\n\x81\x61=2\r\n", "s", "\x81\x61", "3",
     "[s]\r\n\x81\x41=1\r\n\x81\x61=3\r\n"},
    {"ReplaceInSectionTrailByte5D", "[\xB5\x5D]\r\nk=1\r\n", "\xB5\x5D", "k", "2", "[\xB5\x5D]\r\nk=2\r\n"},
    {"ReplaceQuotedValue", "[s]\r\nk=\"1\"\r\n", "s", "k", "2", "[s]\r\nk=2\r\n"},
    {"ReplaceInPreamble", "k=1\r\n[s]\r\nk=2\r\n", "", "k", "3", "k=3\r\n[s]\r\nk=2\r\n"},
    // A new key: directly after the last entry of its section, as key=value CR LF.
    {"NewKeyAfterLastEntry", "[s]\r\na=1\r\n\r\n[t]\r\nb=2\r\n", "s", "k", "v",
     "[s]\r\na=1\r\nk=v\r\n\r\n[t]\r\nb=2\r\n"},
    {"NewKeyAfterComment", "[s]\r\na=1\r\n; note\r\n\r\n\r\n[t]\r\n", "s", "k", "v",
     "[s]\r\na=1\r\n; note\r\nk=v\r\n\r\n\r\n[t]\r\n"},
    {"NewKeyInLfFile", "[s]\na=1\n", "s", "k", "v", "[s]\na=1\nk=v\r\n"},
    {"NewKeyAfterHeader", "[s]\r\n\r\n[t]\r\n", "s", "k", "v", "[s]\r\nk=v\r\n\r\n[t]\r\n"},
    {"NewKeyAfterHeaderWithoutEnd", "[s]", "s", "k", "v", "[s]\r\nk=v\r\n"},
    {"NewKeyAfterLastLineWithoutEnd", "[s]\r\na=1", "s", "k", "v", "[s]\r\na=1\r\nk=v\r\n"},
    {"NewKeyInPreamble", "a=1\r\n\r\n[s]\r\n", "", "k", "v", "a=1\r\nk=v\r\n\r\n[s]\r\n"},
    {"NewKeyInEmptyPreamble", "\r\n[s]\r\n", "", "k", "v", "k=v\r\n\r\n[s]\r\n"},
    // A new section: at the end, no blank line before it, a line end added when missing.
    {"NewSectionAtEnd", "[s]\r\na=1\r\n", "t", "k", "v", "[s]\r\na=1\r\n[t]\r\nk=v\r\n"},
    {"NewSectionNoFinalLineEnd", "[s]\r\na=1", "t", "k", "v", "[s]\r\na=1\r\n[t]\r\nk=v\r\n"},
    {"NewSectionAfterBlankLines", "[s]\r\na=1\r\n\r\n\r\n", "t", "k", "v", "[s]\r\na=1\r\n\r\n\r\n[t]\r\nk=v\r\n"},
    {"NewSectionAfterLoneCr", "[s]\ra=1\r", "t", "k", "v", "[s]\ra=1\r[t]\r\nk=v\r\n"},
    {"NewSectionInEmptyFile", "", "t", "k", "v", "[t]\r\nk=v\r\n"},
    {"NewSectionAfterBlankWithoutEnd", "[s]\r\n  ", "t", "k", "v", "[s]\r\n  \r\n[t]\r\nk=v\r\n"},
    // A new file: exactly those lines, GBK, no byte-order mark.
    {"NewFile", std::nullopt, "常规", "名称", "测试", "[常规]\r\n名称=测试\r\n"},
    // Values: `key=` for empty; leading blanks dropped, trailing kept; nothing quoted.
    {"EmptyValue", std::nullopt, "s", "k", "", "[s]\r\nk=\r\n"},
    {"LeadingBlanksDroppedTrailingKept", std::nullopt, " \ts\t", "\v k ", "\f v  ", "[s\t]\r\nk =v  \r\n"},
    {"NothingQuotedOrEscaped", std::nullopt, "s", "k", "\"a\";b\\c=d", "[s]\r\nk=\"a\";b\\c=d\r\n"},
    {"ReplaceWithTrailingBlanks", "[s]\r\nk=1\r\n", "s", "k", "1 ", "[s]\r\nk=1 \r\n"},
    // No change when nothing changes.
    {"SameValueUntouched", "[s]\r\n  k = 1 \r\n", "s", "k", "1", "[s]\r\n  k = 1 \r\n"},
    {"SameQuotedValueUntouched", "[s]\r\nk=\"1\"\n", "s", "k", "\"1\"", "[s]\r\nk=\"1\"\n"},
    {"SameLineUntouched", "[s]\r\nk=1 \r\n", "s", "k", "1 ", "[s]\r\nk=1 \r\n"},
    // UTF-16LE files stay UTF-16LE.
    {"Utf16Replace", Utf16Le(u"[s]\r\nk=1\r\n"), "s", "k", "值", Utf16Le(u"[s]\r\nk=值\r\n")},
    {"Utf16NewKey", Utf16Le(u"[s]\nk=1\n\n[t]\n"), "s", "名", "v", Utf16Le(u"[s]\nk=1\n名=v\r\n\n[t]\n")},
    {"Utf16NewSection", Utf16Le(u"[s]\r\nk=1"), "区块", "键", "值", Utf16Le(u"[s]\r\nk=1\r\n[区块]\r\n键=值\r\n")},
    {"Utf16KeepsOddLastByte", Utf16Le(u"[s]\r\nk=1\r\n") + "x", "s", "k", "2", Utf16Le(u"[s]\r\nk=2\r\n") + "x"},
    {"Utf16SameValueUntouched", Utf16Le(u"[s]\r\nk = 1\r\n"), "s", "k", "1", Utf16Le(u"[s]\r\nk = 1\r\n")},
    // No value deletes the key, no key the section (the tool never asks for either).
    {"DeleteKey", "[s]\r\na=1\r\nk=2\r\nb=3\r\n", "s", "k", std::nullopt, "[s]\r\na=1\r\nb=3\r\n"},
    {"DeleteMissingKey", "[s]\r\na=1\r\n", "s", "k", std::nullopt, "[s]\r\na=1\r\n"},
    {"DeleteSection", "[s]\r\na=1\r\n\r\n[t]\r\nb=2\r\n", "s", std::nullopt, std::nullopt, "[t]\r\nb=2\r\n"},
    {"DeleteInMissingFile", std::nullopt, "s", "k", std::nullopt, std::nullopt},
};

class IniWrite : public IniTest, public ::testing::WithParamInterface<WriteRow> {};

TEST_P(IniWrite, Rule) {
    const WriteRow& row = GetParam();
    const std::string file = folder_ / "fixture.ini";
    if (row.before) PutFile(file, *row.before);
    ASSERT_TRUE(WriteConfigItem(file, row.section, row.key, row.value));
    const auto after = GetFile(file);
    ASSERT_EQ(after.has_value(), row.after.has_value());
    if (after) {
        EXPECT_EQ(Hex(*after, 2000), Hex(*row.after, 2000));
    }
    // Nothing but the file is left in the folder.
    EXPECT_EQ(Names(folder_.path()).size(), after ? 1u : 0u);
    // The kept copy agrees with the file.
    if (row.key && row.value) {
        const std::string cached = ReadConfigItem(file, row.section, *row.key);
        ForgetCachedFiles();
        EXPECT_EQ(cached, ReadConfigItem(file, row.section, *row.key));
        // The same write as a batch of one, in memory: the same bytes.
        Document doc = Document::Parse(row.before.value_or(""));
        ASSERT_TRUE(doc.Write({{row.section, *row.key, *row.value}}));
        EXPECT_EQ(Hex(doc.Bytes(), 2000), Hex(*row.after, 2000));
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, IniWrite, ::testing::ValuesIn(kWriteRows), named_cases::ByName());

// ---------------------------------------------------------------------------------------
// Whole files.

TEST_F(IniTest, FileFromNothingIsByteExact) {
    const std::string file = folder_ / "new.ini";
    EXPECT_TRUE(WriteConfigItem(file, "常规", "名称", "测试"));
    EXPECT_TRUE(WriteConfigItem(file, "常规", "版本", "1.0"));
    EXPECT_TRUE(WriteConfigItem(file, "网络", "地址", "192.168.0.1"));
    EXPECT_TRUE(WriteConfigItem(file, "网络", "端口", ""));
    const std::string expected = "[常规]\r\n名称=测试\r\n版本=1.0\r\n[网络]\r\n地址=192.168.0.1\r\n端口=\r\n";
    EXPECT_EQ(expected,
              "\x5B\xB3\xA3\xB9\xE6\x5D\r\n\xC3\xFB\xB3\xC6=\xB2\xE2\xCA\xD4\r\n\xB0\xE6\xB1\xBE=1.0\r\n"
              "\x5B\xCD\xF8\xC2\xE7\x5D\r\n\xB5\xD8\xD6\xB7=192.168.0.1\r\n\xB6\xCB\xBF\xDA=\r\n");
    EXPECT_EQ(Hex(*GetFile(file)), Hex(expected));
    EXPECT_EQ(ReadConfigItem(file, "常规", "名称"), "测试");
    EXPECT_EQ(ReadConfigItem(file, "网络", "地址"), "192.168.0.1");
    EXPECT_EQ(ReadConfigItem(file, "网络", "端口"), "");
}

std::vector<std::string> SplitKeepingEnds(const std::string& s) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\n' || (s[i] == '\r' && (i + 1 >= s.size() || s[i + 1] != '\n'))) {
            lines.push_back(s.substr(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < s.size()) lines.push_back(s.substr(start));
    return lines;
}

TEST_F(IniTest, WritingOneKeyChangesExactlyOneLine) {
    const std::string file = folder_ / "messy.ini";
    const std::string before =
        "; 配置文件\r\n"
        "# another comment\n"
        "\r\n"
        "  \t\r\n"
        "[串口配置]  ; trailing text\r\n"
        "\t端口号 \v= 3\f\r\n"
        "波特率=9600\n"
        "odd \xFF\x80\x81 bytes\r\n"
        "\r\n"
        "[区块指令1]\r\n"
        "  数据1 =  \"A1 B2\"  \r\n"
        "数据2=\r"
        "数据3\r\n"
        "[串口配置]\r\n"
        "端口号=9\r\n"
        "tail without end";
    PutFile(file, before);
    ASSERT_TRUE(WriteConfigItem(file, "区块指令1", "数据2", "C3 D4"));
    const std::vector<std::string> a = SplitKeepingEnds(before);
    const std::vector<std::string> b = SplitKeepingEnds(*GetFile(file));
    ASSERT_EQ(a.size(), b.size());
    int changed = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        ++changed;
        EXPECT_EQ(b[i], "数据2=C3 D4\r");
    }
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(ReadConfigItem(file, "区块指令1", "数据1"), "A1 B2");
    EXPECT_EQ(ReadConfigItem(file, "串口配置", "端口号"), "3");
    EXPECT_EQ(ReadConfigItem(file, "串口配置", "波特率"), "9600");

    // A new key in the same file is one added line.
    ASSERT_TRUE(WriteConfigItem(file, "串口配置", "校验", "0"));
    const std::vector<std::string> c = SplitKeepingEnds(*GetFile(file));
    ASSERT_EQ(c.size(), b.size() + 1);
    EXPECT_EQ(c[8], "校验=0\r\n");
    std::vector<std::string> withoutNew = c;
    withoutNew.erase(withoutNew.begin() + 8);
    EXPECT_EQ(withoutNew, b);
}

// Nothing is escaped, so a value that ends in a lead byte takes the line end after it
// (as the Windows functions would); the kept copy must see the file as a fresh parse does.
TEST_F(IniTest, ValueEndingInLeadByteTakesTheLineEnd) {
    const std::string file = folder_ / "lead.ini";
    PutFile(file, "[s]\rk=1\rj=2\r");
    ASSERT_TRUE(WriteConfigItem(file, "s", "k", "\xB9"));
    EXPECT_EQ(*GetFile(file), "[s]\rk=\xB9\rj=2\r");
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(ReadConfigItem(file, "s", "k"), "\xB9\rj=2");
        EXPECT_EQ(ReadConfigItem(file, "s", "j"), "");
        ForgetCachedFiles();
    }
    ASSERT_TRUE(WriteConfigItem(file, "s", "j", "3"));
    EXPECT_EQ(*GetFile(file), "[s]\rk=\xB9\rj=2\rj=3\r\n");
}

TEST_F(IniTest, NoChangeLeavesTheFileUntouched) {
    const std::string file = folder_ / "same.ini";
    PutFile(file, "[s]\r\nk = v \r\n");
    FileTime old[2] = {{1000000000, 123456789}, {1000000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
    const struct stat before = StatOf(file);
    EXPECT_TRUE(WriteConfigItem(file, "s", "k", "v"));
    EXPECT_TRUE(WriteConfigItem(file, " S ", "K", "  v"));
    const struct stat after = StatOf(file);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ(*GetFile(file), "[s]\r\nk = v \r\n");
}

// ---------------------------------------------------------------------------------------
// Case folding at the edges of the ASCII letters: A and Z fold, their neighbours @ [ and
// ` { do not, whether in a section or a key, looked up one at a time, in a batch, or
// written.

struct FoldRow {
    const char* name;
    std::string section, key;        // as the file spells them
    std::string askSection, askKey;  // as the caller does
    bool same;                       // whether they name the same entry
};

std::ostream& operator<<(std::ostream& os, const FoldRow& row) { return os << row.name; }

const FoldRow kFoldRows[] = {
    {"SectionUpperAByLower", "A", "k", "a", "k", true},
    {"SectionLowerAByUpper", "a", "k", "A", "k", true},
    {"SectionUpperZByLower", "Z", "k", "z", "k", true},
    {"SectionLowerZByUpper", "z", "k", "Z", "k", true},
    {"SectionAtIsNotBackquote", "@", "k", "`", "k", false},
    {"SectionBackquoteIsNotAt", "`", "k", "@", "k", false},
    {"SectionBracketIsNotBrace", "x[", "k", "x{", "k", false},
    {"SectionBraceIsNotBracket", "x{", "k", "x[", "k", false},
    {"SectionBackslashIsNotBar", "\\", "k", "|", "k", false},
    {"SectionUnderscoreIsNotDelete", "_", "k", "\x7F", "k", false},
    {"KeyUpperAByLower", "s", "A", "s", "a", true},
    {"KeyLowerZByUpper", "s", "z", "s", "Z", true},
    {"KeyUpperZByLower", "s", "Z", "s", "z", true},
    {"KeyAtIsNotBackquote", "s", "@", "s", "`", false},
    {"KeyBackquoteIsNotAt", "s", "`", "s", "@", false},
    {"KeyBracketIsNotBrace", "s", "[", "s", "{", false},
    {"KeyBraceIsNotBracket", "s", "{", "s", "[", false},
    {"KeyCaretIsNotTilde", "s", "^", "s", "~", false},
    {"WholeNamesFold", "aZ@[", "Za`{", "Az@[", "zA`{", true},
};

class IniFold : public IniTest, public ::testing::WithParamInterface<FoldRow> {};

TEST_P(IniFold, Rule) {
    const FoldRow& row = GetParam();
    // Other sections around it, so that lookups go through the table of section names.
    const std::string file = "[p]\r\nk=0\r\n[" + row.section + "]\r\n" + row.key + "=v\r\n[q]\r\nk=0\r\n";
    const Document doc = Document::Parse(file);
    const std::string want = row.same ? "v" : "";
    EXPECT_EQ(doc.Read(row.askSection, row.askKey), want);
    EXPECT_EQ(doc.Read({{row.askSection, row.askKey}, {"p", "k"}}), (std::vector<std::string>{want, "0"}));

    // A write by the caller's spelling replaces the entry, or adds one of its own.
    Document single = Document::Parse(file), batch = Document::Parse(file);
    ASSERT_TRUE(single.Write(row.askSection, std::string_view(row.askKey), std::string_view("w")));
    ASSERT_TRUE(batch.Write({{row.askSection, row.askKey, "w"}}));
    EXPECT_EQ(single.Read(row.section, row.key), row.same ? "w" : "v");
    EXPECT_EQ(Hex(batch.Bytes()), Hex(single.Bytes()));
}

INSTANTIATE_TEST_SUITE_P(Rules, IniFold, ::testing::ValuesIn(kFoldRows), named_cases::ByName());

// ---------------------------------------------------------------------------------------
// A batch of writes gives what its writes give one by one, in that order, also where one
// key comes twice (a batch cannot place both) or goes back to the value it had.

struct BatchRow {
    const char* name;
    std::string before;
    std::vector<Document::Entry> entries;
};

std::ostream& operator<<(std::ostream& os, const BatchRow& row) { return os << row.name; }

const BatchRow kBatchRows[] = {
    {"KeyTwice", "[s]\r\nk=1\r\n", {{"s", "k", "2"}, {"s", "k", "3"}}},
    {"KeyBackToItsValue", "[s]\r\nk=1\r\n", {{"s", "k", "2"}, {"s", "k", "1"}}},
    {"KeyTwiceInOtherCase", "[s]\r\nk=1\r\n", {{"s", "k", "2"}, {"S", " K ", "1"}}},
    {"NewKeyTwice", "[s]\r\nk=1\r\n", {{"s", "j", "2"}, {"s", "j", "3"}}},
    {"NewKeyBackToEmpty", "[s]\r\nk=1\r\n", {{"s", "j", ""}, {"s", "j", "3"}, {"s", "j", ""}}},
    {"NewSectionKeyTwice", "[s]\r\nk=1\r\n", {{"t", "j", "2"}, {"t", "k", "4"}, {"T", "j", "3"}}},
    {"TwiceAmongOthers",
     "[s]\r\nk=1\r\nj=2\r\n[t]\r\nx=0",
     {{"s", "k", "5"}, {"t", "x", "1"}, {"s", "j", "2"}, {"u", "y", "1"}, {"s", "k", "1"}, {"t", "x", "0"}}},
};

class IniBatch : public IniTest, public ::testing::WithParamInterface<BatchRow> {};

TEST_P(IniBatch, SameAsOneByOne) {
    const BatchRow& row = GetParam();
    Document batch = Document::Parse(row.before), single = Document::Parse(row.before);
    ASSERT_TRUE(batch.Write(row.entries));
    for (const Document::Entry& e : row.entries)
        ASSERT_TRUE(
            single.Write(e.section, std::optional<std::string_view>(e.key), std::optional<std::string_view>(e.value)));
    EXPECT_EQ(Hex(batch.Bytes()), Hex(single.Bytes()));
    EXPECT_EQ(batch.Changed(), single.Changed());
}

INSTANTIATE_TEST_SUITE_P(Rules, IniBatch, ::testing::ValuesIn(kBatchRows), named_cases::ByName());

// The 820 learning items of a configuration file, in the order of the item sequence.
struct Item {
    std::string section, key, value;
};

std::vector<Item> LearningItems(int variant) {
    std::vector<Item> items;
    auto area = [](int row) { return (row - 1) / 41 + 1; };
    for (int row = 1; row <= 287; ++row)
        items.push_back({"区块指令" + std::to_string(area(row)), "数据" + std::to_string(row),
                         variant == 0 ? "" : "FA 0" + std::to_string(row % 10) + " 12 34 56 78 9A BC"});
    for (int row = 1; row <= 287; ++row)
        items.push_back({"区块" + std::to_string(area(row)) + "回路", "回路" + std::to_string(row),
                         std::to_string(variant == 0 ? 0 : row % 65)});
    for (int row = 1; row <= 246; ++row) {
        const int a = (row == 206 || row == 207) ? 5 : area(row);
        items.push_back({"区块" + std::to_string(a) + "状态", "状态" + std::to_string(row),
                         std::to_string(variant == 0 ? 1 : row % 3)});
    }
    return items;
}

TEST_F(IniTest, LearningItemsRoundTrip) {
    const std::string file = folder_ / "学习.zxqlb";
    const std::vector<Item> initial = LearningItems(0);
    ASSERT_EQ(initial.size(), 820u);
    for (const Item& item : initial) ASSERT_TRUE(WriteConfigItem(file, item.section, item.key, item.value));
    std::string expected, section;
    for (const Item& item : initial) {
        if (item.section != section) expected += "[" + item.section + "]\r\n";
        section = item.section;
        expected += item.key + "=" + item.value + "\r\n";
    }
    ASSERT_EQ(Hex(*GetFile(folder_ / Utf8(u8"学习.zxqlb")), 100000), Hex(expected, 100000));

    const std::vector<Item> changed = LearningItems(1);
    const std::string before = *GetFile(folder_ / Utf8(u8"学习.zxqlb"));
    for (const Item& item : changed) ASSERT_TRUE(WriteConfigItem(file, item.section, item.key, item.value));
    // The 820 writes as one batch give the same bytes, and read back the same.
    Document doc = Document::Parse(before);
    std::vector<Document::Entry> entries;
    std::vector<Document::Key> keys;
    for (const Item& item : changed) {
        entries.push_back({item.section, item.key, item.value});
        keys.push_back({item.section, item.key});
    }
    ASSERT_TRUE(doc.Write(entries));
    EXPECT_TRUE(doc.Bytes() == *GetFile(folder_ / Utf8(u8"学习.zxqlb")));
    const std::vector<std::string> values = doc.Read(keys);
    for (std::size_t i = 0; i < changed.size(); ++i) ASSERT_EQ(values[i], changed[i].value);
    for (int pass = 0; pass < 2; ++pass) {
        for (const Item& item : changed) ASSERT_EQ(ReadConfigItem(file, item.section, item.key), item.value);
        ForgetCachedFiles();
    }
    // 状态206 belongs to 区块5状态 only.
    EXPECT_EQ(ReadConfigItem(file, "区块6状态", "状态206"), "");
    EXPECT_EQ(ReadConfigItem(file, "区块5状态", "状态207"), "0");
}

TEST_F(IniTest, GbkFileNameBecomesUtf8) {
    const std::string file = folder_ / "配置.qlb";  // GBK bytes
    ASSERT_TRUE(WriteConfigItem(file, "串口配置", "端口号", "3"));
    EXPECT_TRUE(GetFile(folder_ / Utf8(u8"配置.qlb")).has_value());
    EXPECT_TRUE(FileReadable(file));
    EXPECT_EQ(ReadConfigItem(file, "串口配置", "端口号"), "3");
}

// ---------------------------------------------------------------------------------------
// The kept copy and other programs.

TEST_F(IniTest, ChangeByAnotherProgramIsSeen) {
    const std::string file = folder_ / "shared.ini";
    ASSERT_TRUE(WriteConfigItem(file, "s", "k", "1"));
    EXPECT_EQ(ReadConfigItem(file, "s", "k"), "1");

    // Rewritten in place with another size.
    PutFile(file, "[s]\r\nk=22\r\n");
    EXPECT_EQ(ReadConfigItem(file, "s", "k"), "22");

    // Rewritten in place with the same size and another time.
    const struct stat st = StatOf(file);
    PutFile(file, "[s]\r\nk=33\r\n");
    FileTime later[2] = {st.st_atim, st.st_mtim};
    later[1].tv_nsec = (later[1].tv_nsec + 1) % 1000000000;
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), later, 0), 0);
    EXPECT_EQ(ReadConfigItem(file, "s", "k"), "33");

    // Replaced by another file of the same size and the same time: another inode.
    const struct stat now = StatOf(file);
    const std::string other = folder_ / "other.ini";
    PutFile(other, "[s]\r\nk=44\r\n");
    FileTime same[2] = {now.st_atim, now.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), same, 0), 0);
    const std::string keep = folder_ / "keep.ini";
    ASSERT_EQ(::link(file.c_str(), keep.c_str()), 0);  // the old inode stays in use
    ASSERT_EQ(::rename(other.c_str(), file.c_str()), 0);
    EXPECT_EQ(ReadConfigItem(file, "s", "k"), "44");

    // Deleted.
    ASSERT_EQ(::unlink(file.c_str()), 0);
    EXPECT_EQ(ReadConfigItem(file, "s", "k"), "");

    // Our own writes after that start from what is on disk.
    PutFile(file, "[s]\r\nj=5\r\n");
    ASSERT_TRUE(WriteConfigItem(file, "s", "k", "6"));
    EXPECT_EQ(*GetFile(file), "[s]\r\nj=5\r\nk=6\r\n");
}

// A rewrite of the same size that puts the modification time back, as `cp -p`, `rsync -t`,
// `touch -r` and checkouts do: the kept copy must not stand in for the new file, neither
// when it is read nor when one key is written over it.
TEST_F(IniTest, RewriteThatPutsTheTimeBackIsSeen) {
    const std::string file = folder_ / "restored.ini";
    auto rewrite = [&](const std::string& bytes) {
        const struct stat before = StatOf(file);
        PutFile(file, bytes);
        const FileTime times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        const struct stat after = StatOf(file);
        ASSERT_EQ(after.st_size, before.st_size);
        ASSERT_EQ(after.st_ino, before.st_ino);
        ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    };
    PutFile(file, "[s]\r\nk=1\r\nj=1\r\n");
    EXPECT_EQ(ReadConfigItem(file, "s", "k"), "1");
    rewrite("[s]\r\nk=2\r\nj=2\r\n");
    EXPECT_EQ(ReadConfigItem(file, "s", "k"), "2");
    EXPECT_EQ(ReadConfigItem(file, "s", "j"), "2");

    // Kept again, then rewritten again: the write starts from the file, not the kept copy.
    rewrite("[s]\r\nk=2\r\nj=3\r\n");
    ASSERT_TRUE(WriteConfigItem(file, "s", "k", "4"));
    EXPECT_EQ(*GetFile(file), "[s]\r\nk=4\r\nj=3\r\n");

    // And so does a whole document edited and saved (as a save of the learning items).
    int error = 0;
    ASSERT_NE(ini::LoadDocument(file, false, error), nullptr);
    rewrite("[s]\r\nk=4\r\nj=5\r\n");
    std::optional<Document> doc = ini::EditDocument(file, error);
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->Write({{"s", "k", "6"}, {"t", "x", "1"}}));
    ASSERT_TRUE(ini::SaveDocument(file, std::move(*doc), error));
    EXPECT_EQ(*GetFile(file), "[s]\r\nk=6\r\nj=5\r\n[t]\r\nx=1\r\n");
}

// The readings of files made through the file layer, counted.
int gReads = 0;
ssize_t CountedRead(int fd, void* data, std::size_t size) {
    ++gReads;
    return ::read(fd, data, size);
}

// Our own saves are what the kept copy holds: the rename sets the file's change time, and
// the kept stamp is the one of the file in place, so the next use reads nothing again.
TEST_F(IniTest, OwnSaveIsNotReadAgain) {
    const std::string file = folder_ / "own.ini";
    PutFile(file, "[s]\r\nk=1\r\n");
    ini::file::Calls& calls = ini::file::SystemCalls();
    const ini::file::Calls saved = calls;
    calls.read = CountedRead;
    for (const bool unnamed : {true, false}) {
        calls.unnamedTemporary = unnamed;
        ASSERT_TRUE(WriteConfigItem(file, "s", "k", unnamed ? "2" : "3"));
        gReads = 0;
        EXPECT_EQ(ReadConfigItem(file, "s", "k"), unnamed ? "2" : "3");
        int error = 0;
        std::optional<Document> doc = ini::EditDocument(file, error);
        ASSERT_TRUE(doc);
        ASSERT_TRUE(doc->Write({{"s", "j", unnamed ? "5" : "6"}}));
        ASSERT_TRUE(ini::SaveDocument(file, std::move(*doc), error));
        EXPECT_EQ(ReadConfigItem(file, "s", "j"), unnamed ? "5" : "6");
        EXPECT_EQ(gReads, 0) << (unnamed ? "unnamed temporary file" : "named temporary file");
    }
    calls = saved;
    ForgetCachedFiles();
    EXPECT_EQ(*GetFile(file), "[s]\r\nk=3\r\nj=6\r\n");
}

TEST_F(IniTest, KeptCopyFollowsManyEdits) {
    const std::string file = folder_ / "edits.ini";
    PutFile(file, "x=0\r\n[a]\r\n; c\r\n\r\n[b]\nk=1\n[a]\r\nz=9");
    std::mt19937 random(12345);
    const char* sections[] = {"", "a", "b", "c", "A", " b "};
    const char* keys[] = {"k", "j", "; c", "w", "K", "新"};
    for (int i = 0; i < 300; ++i) {
        const std::string section = sections[random() % 6];
        const std::string key = keys[random() % 6];
        const std::string value = std::to_string(random() % 100);
        ASSERT_TRUE(WriteConfigItem(file, section, key, value));
        ASSERT_EQ(ReadConfigItem(file, section, key), value);
    }
    std::vector<std::string> cached;
    for (const char* s : sections)
        for (const char* k : keys) cached.push_back(ReadConfigItem(file, s, k));
    ForgetCachedFiles();
    std::vector<std::string> fresh;
    for (const char* s : sections)
        for (const char* k : keys) fresh.push_back(ReadConfigItem(file, s, k));
    EXPECT_EQ(cached, fresh);
    EXPECT_EQ(ReadConfigItem(file, "a", "z"), "");  // the second [a] is never reached
    const std::string text = *GetFile(file);
    EXPECT_NE(text.find("[a]\r\nz=9"), std::string::npos) << Hex(text);
}

// Edits in a document of many lines, long and short, give what the same edits give on a
// fresh parse of its bytes, and it reads like one: the kept line index moves with every
// edit, across long lines, long blank runs and lines merged by a value's last lead byte.
TEST_F(IniTest, EditsOfALargeDocumentMatchAFreshParse) {
    const std::string longValue(5000, 'v');
    std::string text = "top=1\r\n";
    for (int s = 0; s < 5; ++s) {
        text += "[s" + std::to_string(s) + "]\r\n";
        for (int k = 0; k < 40; k += 2) text += "k" + std::to_string(k) + "=" + std::to_string(k) + "\r\n";
        text += "long=" + longValue + "\n" + std::string(s == 2 ? 5000 : 3, '\r') + std::string(4100, '\n');
        text += "; comment\r\n";
    }
    text += "[s1]\r\nk0=second\r\nlast=no end";
    Document doc = Document::Parse(text);

    std::mt19937 random(4242);
    const std::vector<std::string> sections = {"", "s0", "s1", "s2", "s3", "s4", "new"};
    const std::vector<std::string> values = {"1", "", longValue, "\x81", "a\x81", "x y"};
    std::vector<Document::Key> keys;
    std::vector<std::string> keyNames;
    for (int k = 0; k < 42; ++k) keyNames.push_back("k" + std::to_string(k));
    keyNames.insert(keyNames.end(), {"long", "last", "top", "; comment"});
    for (const std::string& s : sections)
        for (const std::string& k : keyNames) keys.push_back({s, k});

    for (int i = 0; i < 400; ++i) {
        const std::string& section = sections[random() % sections.size()];
        const std::string& key = keyNames[random() % keyNames.size()];
        const std::size_t what = random() % 40;
        std::optional<std::string_view> k = key, v;
        if (what < 36) v = values[what % values.size()];  // else the key goes
        if (what == 39) k.reset();                        // the section goes
        Document fresh = Document::Parse(doc.Bytes());
        ASSERT_TRUE(doc.Write(section, k, v));
        ASSERT_TRUE(fresh.Write(section, k, v));
        ASSERT_TRUE(doc.Bytes() == fresh.Bytes()) << "write " << i;
        const Document reparsed = Document::Parse(doc.Bytes());
        ASSERT_EQ(doc.Read(keys), reparsed.Read(keys)) << "write " << i;
        ASSERT_EQ(doc.Read(section, key), reparsed.Read(section, key)) << "write " << i;
    }

    // A batch over the same document gives what its writes give one by one.
    std::vector<Document::Entry> entries;
    for (std::size_t s = 0; s < sections.size(); ++s)
        for (std::size_t k = s; k < keyNames.size(); k += 3)
            entries.push_back({sections[s], keyNames[k], values[(s + k) % 3]});
    Document batch = Document::Parse(doc.Bytes());
    ASSERT_TRUE(batch.Write(entries));
    for (const Document::Entry& e : entries)
        ASSERT_TRUE(
            doc.Write(e.section, std::optional<std::string_view>(e.key), std::optional<std::string_view>(e.value)));
    EXPECT_TRUE(batch.Bytes() == doc.Bytes());
    EXPECT_EQ(batch.Read(keys), Document::Parse(doc.Bytes()).Read(keys));
}

// ---------------------------------------------------------------------------------------
// Crash safety: replaced atomically, permissions kept, failures leave the file as it was.

TEST_F(IniTest, ReplaceKeepsPermissionsAndOwner) {
    const std::string file = folder_ / "perm.ini";
    PutFile(file, "[s]\r\nk=1\r\n");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(file.c_str(), 1234, 5678), 0);
    }
    const struct stat before = StatOf(file);
    ASSERT_TRUE(WriteConfigItem(file, "s", "k", "2"));
    const struct stat after = StatOf(file);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_NE(after.st_ino, before.st_ino);  // a new file took the old one's place
    EXPECT_EQ(*GetFile(file), "[s]\r\nk=2\r\n");
    EXPECT_EQ(Names(folder_.path()), std::set<std::string>{"perm.ini"});
}

TEST_F(IniTest, NewFileGetsTheUsualPermissions) {
    const std::string file = folder_ / "fresh.ini";
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(WriteConfigItem(file, "s", "k", "1"));
    ::umask(mask);
    EXPECT_EQ(StatOf(file).st_mode & 07777, 0644u);
}

TEST_F(IniTest, SymbolicLinkStaysALink) {
    const std::string real = folder_ / "real.ini";
    const std::string link = folder_ / "link.ini";
    PutFile(real, "[s]\r\nk=1\r\n");
    ASSERT_EQ(::symlink("real.ini", link.c_str()), 0);
    ASSERT_TRUE(WriteConfigItem(link, "s", "k", "2"));
    struct stat st;
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(*GetFile(real), "[s]\r\nk=2\r\n");
    EXPECT_EQ(ReadConfigItem(link, "s", "k"), "2");
}

TEST_F(IniTest, MissingFolderFails) {
    const std::string file = folder_ / "no/such/file.ini";
    EXPECT_FALSE(WriteConfigItem(file, "s", "k", "1"));
    EXPECT_TRUE(Names(folder_.path()).empty());
}

TEST_F(IniTest, FileInPlaceOfFolderFails) {
    const std::string plain = folder_ / "plain";
    PutFile(plain, "x");
    EXPECT_FALSE(WriteConfigItem(plain + "/file.ini", "s", "k", "1"));
    EXPECT_EQ(ReadConfigItem(plain + "/file.ini", "s", "k"), "");
    EXPECT_EQ(*GetFile(plain), "x");
    EXPECT_FALSE(FileReadable(plain + "/file.ini"));
}

TEST_F(IniTest, DirectoryInPlaceOfFile) {
    const std::string dir = folder_ / "dir.ini";
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    EXPECT_EQ(ReadConfigItem(dir, "s", "k"), "");
    EXPECT_FALSE(WriteConfigItem(dir, "s", "k", "1"));
    EXPECT_FALSE(FileReadable(dir));
    struct stat st;
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_TRUE(Names(dir).empty());
    EXPECT_EQ(Names(folder_.path()), std::set<std::string>{"dir.ini"});
}

TEST_F(IniTest, FifoInPlaceOfFileDoesNotHang) {
    const std::string fifo = folder_ / "fifo.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_EQ(ReadConfigItem(fifo, "s", "k"), "");
    EXPECT_FALSE(WriteConfigItem(fifo, "s", "k", "1"));
    EXPECT_FALSE(FileReadable(fifo));
}

// A file without a write bit is read-only, for root too: it is never replaced.
TEST_F(IniTest, ReadOnlyFileIsLeftAlone) {
    const std::string file = folder_ / "ro.ini";
    PutFile(file, "[s]\r\nk=1\r\n");
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    const struct stat before = StatOf(file);
    EXPECT_FALSE(WriteConfigItem(file, "s", "k", "2"));
    EXPECT_FALSE(WriteConfigItem(file, "s", "j", "2"));
    EXPECT_EQ(*GetFile(file), "[s]\r\nk=1\r\n");
    EXPECT_EQ(StatOf(file).st_ino, before.st_ino);
    EXPECT_EQ(ReadConfigItem(file, "s", "k"), "1");
    EXPECT_EQ(Names(folder_.path()), std::set<std::string>{"ro.ini"});
}

// Runs `check` in a child process without root's rights (as nobody when run as root), so
// that permissions apply; answers whether every check held there.
template <class F>
bool AsUnprivileged(const std::string& folder, F check) {
    if (::geteuid() == 0 && ::chmod(folder.c_str(), 0777) != 0) return false;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(IniTest, ReadOnlyFolderIsLeftAlone) {
    const std::string sub = folder_ / "ro";
    ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
    PutFile(sub + "/f.ini", "[s]\r\nk=1\r\n");
    ASSERT_EQ(::chmod((sub + "/f.ini").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(sub.c_str(), 0555), 0);
    EXPECT_TRUE(AsUnprivileged(folder_.path(), [&] {
        return !WriteConfigItem(sub + "/f.ini", "s", "k", "2") && !WriteConfigItem(sub + "/g.ini", "s", "k", "2");
    }));
    EXPECT_EQ(*GetFile(sub + "/f.ini"), "[s]\r\nk=1\r\n");
    EXPECT_EQ(Names(sub), std::set<std::string>{"f.ini"});
    ::chmod(sub.c_str(), 0755);
}

TEST_F(IniTest, UnreadableFileIsNotReadable) {
    const std::string file = folder_ / "secret.ini";
    PutFile(file, "[s]\r\nk=1\r\n");
    ASSERT_EQ(::chmod(file.c_str(), 0200), 0);
    EXPECT_TRUE(AsUnprivileged(folder_.path(), [&] {
        ForgetCachedFiles();
        return !FileReadable(file) && ReadConfigItem(file, "s", "k").empty() && !WriteConfigItem(file, "s", "k", "2");
    }));
    EXPECT_EQ(*GetFile(file), "[s]\r\nk=1\r\n");
}

// A write that fails half-way (the file-size limit applies to root as well): the file is
// exactly as it was, no temporary file is left, and the kept copy still matches the disk.
TEST_F(IniTest, WriteFailingHalfWayLeavesTheFile) {
    const std::string file = folder_ / "limit.ini";
    const std::string before = "[s]\r\nk=1\r\n";
    PutFile(file, before);
    EXPECT_EQ(ReadConfigItem(file, "s", "k"), "1");

    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = WriteConfigItem(file, "s", "k", std::string(8000, 'x'));
    const bool added = WriteConfigItem(file, "t", std::string(5000, 'y'), "1");
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_FALSE(added);
    EXPECT_EQ(*GetFile(file), before);
    EXPECT_EQ(Names(folder_.path()), std::set<std::string>{"limit.ini"});
    EXPECT_EQ(ReadConfigItem(file, "s", "k"), "1");
    EXPECT_TRUE(WriteConfigItem(file, "s", "k", "2"));
    EXPECT_EQ(*GetFile(file), "[s]\r\nk=2\r\n");
}

// Sets the immutable flag (chattr +i) on a path for as long as it lives; `why` says why
// it could not, on a file system without the flag or without the right to set it.
struct Immutable {
    Immutable(const std::string& path, int openFlags) : fd(::open(path.c_str(), openFlags)) {
        if (fd < 0) {
            why = "cannot open " + path;
            return;
        }
        if (::ioctl(fd, FS_IOC_GETFLAGS, &plain) != 0) {
            why = "no file flags here";
            return;
        }
        int flags = plain | FS_IMMUTABLE_FL;
        if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) why = "may not set the immutable flag here";
    }
    ~Immutable() { Release(); }
    void Release() {
        if (fd < 0) return;
        if (why.empty()) ::ioctl(fd, FS_IOC_SETFLAGS, &plain);
        ::close(fd);
        fd = -1;
    }
    int fd;
    int plain = 0;
    std::string why;
};

// An immutable file (chattr +i) cannot be replaced even by root. Needs a file system that
// has the flag and the right to set it; skipped elsewhere.
TEST_F(IniTest, ImmutableFileIsLeftAlone) {
    const std::string file = folder_ / "immutable.ini";
    PutFile(file, "[s]\r\nk=1\r\n");
    Immutable lock(file, O_RDONLY);
    if (!lock.why.empty()) GTEST_SKIP() << lock.why;
    const bool written = WriteConfigItem(file, "s", "k", "2");
    const bool added = WriteConfigItem(file, "s", "j", "2");
    lock.Release();
    EXPECT_FALSE(written);
    EXPECT_FALSE(added);
    EXPECT_EQ(*GetFile(file), "[s]\r\nk=1\r\n");
    EXPECT_EQ(Names(folder_.path()), std::set<std::string>{"immutable.ini"});
}

TEST_F(IniTest, ImmutableFolderIsLeftAlone) {
    const std::string sub = folder_ / "sub";
    ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
    const std::string file = sub + "/f.ini";
    PutFile(file, "[s]\r\nk=1\r\n");
    Immutable lock(sub, O_RDONLY | O_DIRECTORY);
    if (!lock.why.empty()) GTEST_SKIP() << lock.why;
    const bool written = WriteConfigItem(file, "s", "k", "2");
    const bool created = WriteConfigItem(sub + "/g.ini", "s", "k", "2");
    lock.Release();
    EXPECT_FALSE(written);
    EXPECT_FALSE(created);
    EXPECT_EQ(*GetFile(file), "[s]\r\nk=1\r\n");
    EXPECT_EQ(Names(sub), std::set<std::string>{"f.ini"});
}

// ---------------------------------------------------------------------------------------
// Bad input: answers by the rules (or the empty text), never a crash or a hang.

TEST_F(IniTest, EmptyFile) {
    const std::string file = folder_ / "empty.ini";
    PutFile(file, "");
    EXPECT_TRUE(FileReadable(file));
    EXPECT_EQ(ReadConfigItem(file, "", ""), "");
    EXPECT_EQ(ReadConfigItem(file, "s", "k"), "");
    ASSERT_TRUE(WriteConfigItem(file, "s", "k", "v"));
    EXPECT_EQ(*GetFile(file), "[s]\r\nk=v\r\n");
}

TEST_F(IniTest, BinaryFile) {
    std::mt19937 random(20240601);
    std::string bytes(200000, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    bytes += "\r\nEND";
    const std::string file = folder_ / "binary.ini";
    PutFile(file, bytes);
    for (int i = 0; i < 50; ++i) {
        std::string section(1 + random() % 3, 'x'), key(1 + random() % 3, 'y');
        for (char& c : section) c = static_cast<char>(random() & 0xFF);
        for (char& c : key) c = static_cast<char>(random() & 0xFF);
        EXPECT_LE(ReadConfigItem(file, section, key).size(), 10239u);
    }
    ASSERT_TRUE(WriteConfigItem(file, "测试", "键", "值"));
    EXPECT_TRUE(*GetFile(file) == bytes + "\r\n[测试]\r\n键=值\r\n");
    EXPECT_EQ(ReadConfigItem(file, "测试", "键"), "值");
}

TEST_F(IniTest, NotGbkFile) {
    // UTF-8 text: its bytes are read as GBK characters, syntax where it is ASCII.
    const std::string file = folder_ / "utf8.ini";
    PutFile(file, Utf8(u8"[网络]\r\n地址=中文\r\n[s]\r\nk=\u00e9\r\n"));
    EXPECT_EQ(ReadConfigItem(file, "s", "k"), "\xC3\xA9");
    EXPECT_EQ(ReadConfigItem(file, Utf8(u8"网络"), Utf8(u8"地址")), Utf8(u8"中文"));
    ASSERT_TRUE(WriteConfigItem(file, "s", "k", "v"));
    EXPECT_EQ(*GetFile(file), Utf8(u8"[网络]\r\n地址=中文\r\n[s]\r\nk=v\r\n"));
}

TEST_F(IniTest, EnormousFile) {
    const std::string file = folder_ / "enormous.ini";
    std::string bytes;
    bytes.reserve(40u << 20);
    int lines = 0;
    while (bytes.size() < (40u << 20)) {
        if (lines % 1000 == 0) bytes += "[section" + std::to_string(lines / 1000) + "]\r\n";
        bytes += "key" + std::to_string(lines) + "=value of line " + std::to_string(lines) + "\r\n";
        ++lines;
    }
    bytes += "[last]\r\nk=end\r\n";
    PutFile(file, bytes);
    const double start = Seconds();
    EXPECT_EQ(ReadConfigItem(file, "last", "k"), "end");
    EXPECT_EQ(ReadConfigItem(file, "section7", "key7123"), "value of line 7123");
    ASSERT_TRUE(WriteConfigItem(file, "section7", "key7123", "changed"));
    EXPECT_EQ(ReadConfigItem(file, "section7", "key7123"), "changed");
    ASSERT_TRUE(WriteConfigItem(file, "new", "k", "v"));
    const double seconds = Seconds() - start;
    EXPECT_LT(seconds, 30.0);  // no hang; typically well under a second
    const std::string after = *GetFile(file);
    EXPECT_EQ(after.size(), bytes.size() - 18 + 7 + 12);
    EXPECT_EQ(after.substr(after.size() - 12), "[new]\r\nk=v\r\n");
    ForgetCachedFiles();
    EXPECT_EQ(ReadConfigItem(file, "section7", "key7123"), "changed");
}

TEST_F(IniTest, EnormousFileOfLineEnds) {
    const std::string file = folder_ / "newlines.ini";
    PutFile(file, std::string(20u << 20, '\n') + "[s]\nk=v\n" + std::string(5u << 20, '\r'));
    EXPECT_EQ(ReadConfigItem(file, "s", "k"), "v");
    ASSERT_TRUE(WriteConfigItem(file, "s", "j", "w"));
    EXPECT_EQ(ReadConfigItem(file, "s", "j"), "w");
}

TEST_F(IniTest, MegabyteLine) {
    const std::string file = folder_ / "long.ini";
    const std::string big(1u << 20, 'x');
    PutFile(file, "[s]\r\nk=" + big + "\r\nj=2\r\n");
    EXPECT_EQ(ReadConfigItem(file, "s", "k"), std::string(10239, 'x'));
    EXPECT_EQ(ReadConfigItem(file, "s", "j"), "2");
    ASSERT_TRUE(WriteConfigItem(file, "s", "j", "3"));
    EXPECT_EQ(*GetFile(file), "[s]\r\nk=" + big + "\r\nj=3\r\n");
    // Writing a megabyte value works too, and reads back cut.
    ASSERT_TRUE(WriteConfigItem(file, "s", "k", big + "y"));
    EXPECT_EQ(ReadConfigItem(file, "s", "k"), std::string(10239, 'x'));
}

TEST_F(IniTest, NoLineEndAtAll) {
    const std::string file = folder_ / "oneline.ini";
    PutFile(file, std::string(3u << 20, 'x'));
    EXPECT_EQ(ReadConfigItem(file, "s", "k"), "");
    EXPECT_EQ(ReadConfigItem(file, "", std::string(3u << 20, 'x')), "");
    PutFile(file, "k=" + std::string(3u << 20, 'z'));
    EXPECT_EQ(ReadConfigItem(file, "", "k"), std::string(10239, 'z'));
    ASSERT_TRUE(WriteConfigItem(file, "s", "k", "v"));
    EXPECT_EQ(*GetFile(file), "k=" + std::string(3u << 20, 'z') + "\r\n[s]\r\nk=v\r\n");
}

TEST_F(IniTest, FileReadable) {
    const std::string file = folder_ / "r.ini";
    EXPECT_FALSE(FileReadable(file));
    PutFile(file, "x");
    EXPECT_TRUE(FileReadable(file));
    EXPECT_FALSE(FileReadable(folder_.path()));
    EXPECT_FALSE(FileReadable(""));
}

}  // namespace
