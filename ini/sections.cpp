// The section index of a document: its header records, and the table that finds the first
// section of a name in a probe or two.
#include <unordered_map>

#include "doc.h"
#include "sections.h"

namespace ini::parts {

namespace {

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

std::uint64_t Tag(std::size_t hash) { return static_cast<std::uint64_t>(hash >> 32) << 32; }

}  // namespace

template <class C>
View<C> Doc<C>::HeaderName(std::size_t s) const {
    const View<C> line = Content(headers[s - 1]);
    const Parsed p = ParseLine(line);
    return line.substr(p.nameBegin, p.nameEnd - p.nameBegin);
}

template <class C>
void Doc<C>::ForgetTable() const {
    std::vector<std::uint64_t>().swap(slots);
    used = 0;
    indexed = false;
}

template <class C>
void Doc<C>::Split() {
    recs = Lines();
    headers.clear();
    ForgetTable();
    SplitLines(View<C>(text), recs, headers);
}

template <class C>
void Doc<C>::Forget() {
    recs = Lines();
    std::vector<std::uint32_t>().swap(headers);
    ForgetTable();
}

template <class C>
void Doc<C>::IndexHeaders() {
    headers.clear();
    ForgetTable();
    // Reserved to the count and a little more for the sections that writes add: growing
    // by doubling would hold both buffers at once, and untouched room costs nothing.
    std::size_t count = 0;
    for (std::size_t r = 0; r < recs.size(); ++r) count += recs.KindOf(r) == Kind::Header ? 1 : 0;
    headers.reserve(count + 1024);
    for (std::size_t r = 0; r < recs.size(); ++r)
        if (recs.KindOf(r) == Kind::Header) AddHeader(r);
}

template <class C>
void Doc<C>::AddHeader(std::size_t r) {
    headers.push_back(static_cast<std::uint32_t>(r));
    if (indexed) Place(static_cast<std::uint32_t>(headers.size()));
}

template <class C>
void Doc<C>::BuildTable() const {
    if (indexed) return;
    slots.assign(16, 0);
    used = 0;
    indexed = true;
    for (std::size_t s = 1; s <= headers.size(); ++s) Place(static_cast<std::uint32_t>(s));
}

// Puts section s, the last one placed so far, in the table unless a section of its name
// is there already. The lines above the first header are the first section with the
// empty name, so a "[]" further down is never reached.
template <class C>
void Doc<C>::Place(std::uint32_t s) const {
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

template <class C>
std::vector<std::optional<std::size_t>> Doc<C>::FindSections(const std::vector<Text<C>>& names) const {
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

template <class C>
std::optional<std::size_t> Doc<C>::FindSection(View<C> name) const {
    if (name.empty()) return 0;
    BuildTable();
    const std::size_t hash = FoldedHash(name);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = (hash >> 32) & mask; slots[i] != 0; i = (i + 1) & mask)
        if ((slots[i] >> 32) == (hash >> 32) && NamesEqual(HeaderName(slots[i] & 0xFFFFFFFFu), name))
            return slots[i] & 0xFFFFFFFFu;
    return std::nullopt;
}

template <class C>
std::optional<std::size_t> Doc<C>::FindSectionToWrite(View<C> name) const {
    if (indexed || name.empty()) return FindSection(name);
    return FindSections({Text<C>(name)})[0];
}

template <class C>
std::optional<std::size_t> Doc<C>::FindKey(std::size_t s, View<C> key) const {
    const auto [begin, end] = Range(s);
    for (std::size_t r = begin; r < end; ++r) {
        if (recs.KindOf(r) != Kind::Entry) continue;
        const View<C> line = Content(r);
        const Parsed p = ParseLine(line);
        if (NamesEqual(line.substr(p.nameBegin, p.nameEnd - p.nameBegin), key)) return r;
    }
    return std::nullopt;
}

template struct Doc<char>;
template struct Doc<char16_t>;

}  // namespace ini::parts
