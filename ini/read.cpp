// Reads: a key's value as the reader answers it, quotes, zeros and the buffer's length
// taken into account.
#include "read.h"

#include <type_traits>
#include <unordered_map>

#include "sections.h"
#include "text/gbk.h"
#include "utf16.h"

namespace ini::parts {

namespace {

// GetPrivateProfileStringA's 10240-byte buffer less its terminating zero.
constexpr std::size_t kValueLimit = 10239;

// Cuts a GBK value to kValueLimit bytes without splitting a character.
std::string CutValue(std::string value, bool byRules) {
    // A value within the limit is returned as it is, with no walk over its characters.
    if (value.size() <= kValueLimit) return value;
    std::size_t pos = 0;
    // Walks whole characters and stops before the one that would cross the limit. For example, a
    // two-byte character starting at byte 10238 would end at 10240, past 10239, so the value is
    // cut to 10238 bytes.
    while (pos < value.size()) {
        // Byte documents step by their own rules; a value converted from UTF-16 steps by GBK
        // character lengths.
        const std::size_t len = byRules ? Step(std::string_view(value), pos) : gbk::CharLength(value, pos);
        if (pos + len > kValueLimit) break;
        pos += len;
    }
    value.resize(pos);
    return value;
}

// One pair of matching quotes around a value of at least two characters goes.
template <class C>
View<C> Unquoted(View<C> value) {
    if (value.empty() || (Code(value[0]) != '"' && Code(value[0]) != '\'')) return value;
    // `last` ends as the start of the final whole character, so a closing quote is never a trail
    // unit.
    std::size_t last = 0;
    for (std::size_t i = 0; i < value.size();) {
        last = i;
        i += Step(value, i);
    }
    // `last > 0` demands two characters at least, so a lone quote stays. For example, 'a' gives
    // last = 2 and becomes a.
    if (last > 0 && Step(value, last) == 1 && value[last] == value[0]) return value.substr(1, last - 1);
    return value;
}

// The caller gets a C string: the value ends at its first zero character.
template <class C>
View<C> UpToZero(View<C> value) {
    for (std::size_t i = 0; i < value.size();) {
        const std::size_t len = Step(value, i);
        // Only a one-unit zero ends the value; a zero inside a multi-unit character does not.
        if (len == 1 && Code(value[i]) == 0) return value.substr(0, i);
        i += len;
    }
    return value;
}

// The value of entry record r as the reader answers it.
template <class C>
std::string ValueOfRecord(const Doc<C>& doc, std::size_t r) {
    const View<C> line = doc.Content(r);
    const Parsed p = ParseLine(line);
    if (!p.hasValue) return {};
    // Quotes go before the zero cut, so "a\0b" still loses its pair of quotes before being cut to
    // a.
    const View<C> value = UpToZero(Unquoted(line.substr(p.valueBegin, p.valueEnd - p.valueBegin)));
    // Byte text is cut directly; UTF-16 text is first converted to GBK, so the limit counts GBK
    // bytes.
    if constexpr (std::is_same_v<C, char>) {
        return CutValue(std::string(value), true);
    } else {
        return CutValue(gbk::FromUtf16(value), false);
    }
}

}  // namespace

template <class C>
std::string ValueOf(const Doc<C>& doc, std::string_view section, std::string_view key) {
    Text<C> sectionBuffer, keyBuffer;
    // Names are trimmed of blanks before matching; a missing section or key answers the empty
    // text.
    const auto s = doc.FindSection(TrimBlanks(Units(CString(section), sectionBuffer)));
    if (!s) return {};
    const auto r = doc.FindKey(*s, TrimBlanks(Units(CString(key), keyBuffer)));
    if (!r) return {};
    return ValueOfRecord(doc, *r);
}

template <class C>
std::vector<std::string> ValuesOf(const Doc<C>& doc, const std::vector<Lookup>& keys) {
    std::vector<Text<C>> sections, names;
    // Entry i of `sections` and `names` belongs to keys[i], which `Locate` relies on.
    for (const Lookup& k : keys) {
        Text<C> buffer;
        sections.emplace_back(TrimBlanks(Units(CString(k.section), buffer)));
        names.emplace_back(TrimBlanks(Units(CString(k.key), buffer)));
    }
    const std::vector<Query> found = Locate(doc, sections, names);
    std::vector<std::string> values;
    values.reserve(keys.size());
    // One value per lookup, in order; a lookup whose section or key is missing gets the empty
    // text.
    for (const Query& q : found) values.push_back(q.record ? ValueOfRecord(doc, *q.record) : std::string());
    return values;
}

template <class C>
std::vector<Query> Locate(const Doc<C>& doc, const std::vector<Text<C>>& sections, const std::vector<Text<C>>& keys) {
    // `keys` is indexed like `sections`, so both must be the same length.
    std::vector<Query> found(sections.size());
    const std::vector<std::optional<std::size_t>> numbers = doc.FindSections(sections);
    // Lookups are grouped by section number and then by folded key, so duplicate lookups share one
    // search.
    std::unordered_map<std::size_t, std::unordered_map<Text<C>, std::vector<std::size_t>>> wanted;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        found[i].section = numbers[i];
        // A lookup whose section is missing keeps both fields empty and is never searched.
        if (found[i].section) wanted[*found[i].section][Folded(View<C>(keys[i]))].push_back(i);
    }
    for (auto& [s, byKey] : wanted) {
        const auto [begin, end] = doc.Range(s);
        // `left` counts the distinct keys still sought, so the scan of a section stops once every
        // one is found.
        std::size_t left = byKey.size();
        for (std::size_t r = begin; r < end && left > 0; ++r) {
            if (doc.recs.KindOf(r) != Kind::Entry) continue;
            const View<C> line = doc.Content(r);
            const Parsed p = ParseLine(line);
            const auto it = byKey.find(Folded(line.substr(p.nameBegin, p.nameEnd - p.nameBegin)));
            if (it == byKey.end()) continue;
            for (std::size_t i : it->second) found[i].record = r;
            // The key is erased at its first match, so later entries of the same key are ignored,
            // as in `FindKey`.
            byKey.erase(it);
            --left;
        }
    }
    return found;
}

template std::string ValueOf(const Doc<char>&, std::string_view, std::string_view);
template std::string ValueOf(const Doc<char16_t>&, std::string_view, std::string_view);
template std::vector<std::string> ValuesOf(const Doc<char>&, const std::vector<Lookup>&);
template std::vector<std::string> ValuesOf(const Doc<char16_t>&, const std::vector<Lookup>&);
template std::vector<Query> Locate(const Doc<char>&, const std::vector<Text<char>>&, const std::vector<Text<char>>&);
template std::vector<Query> Locate(const Doc<char16_t>&, const std::vector<Text<char16_t>>&,
                                   const std::vector<Text<char16_t>>&);

}  // namespace ini::parts
