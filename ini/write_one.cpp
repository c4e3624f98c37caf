// One write: the edit WritePrivateProfileString would make, and its splice into the text
// and the line records.
//
// Writing a key is one edit: records [a, b) are replaced by a few new lines, spliced into
// the text where they belong; every other byte is carried over untouched. The lines from
// the edit on are split again until they meet a line start of the old text, so the records
// are always those a fresh parse of the bytes would give.
#include "write_one.h"

#include <cstdint>
#include <utility>

#include "utf16.h"

namespace ini::parts {

namespace {

// One change: records [a, b) are replaced by `text`, which starts at a line start and is
// whole lines.
template <class C>
struct Edit {
    std::size_t a = 0, b = 0;
    Text<C> text;
};

// The whole of record r, given a line end when it has none (the file's last line).
template <class C>
Text<C> Ended(const Doc<C>& doc, std::size_t r) {
    Text<C> text(doc.Whole(r));
    if (doc.recs.EndLen(r) == 0) text += Crlf<C>();
    return text;
}

// No key: the section goes.
template <class C>
std::optional<Edit<C>> RemoveSection(const Doc<C>& doc, std::optional<std::size_t> s) {
    if (!s) return std::nullopt;
    const auto [begin, end] = doc.Range(*s);
    if (begin == end) return std::nullopt;
    return Edit<C>{begin, end, {}};
}

// No value: the key goes.
template <class C>
std::optional<Edit<C>> RemoveKey(std::optional<std::size_t> r) {
    if (!r) return std::nullopt;
    return Edit<C>{*r, *r + 1, {}};
}

// An existing key: its line becomes name=value, ended as before.
template <class C>
std::optional<Edit<C>> ReplaceValue(const Doc<C>& doc, std::size_t r, View<C> value) {
    std::optional<Text<C>> text = NewValueLine(doc, r, value);
    if (!text) return std::nullopt;
    return Edit<C>{r, r + 1, std::move(*text)};
}

// A new key: directly after the last entry of its section (or its header).
template <class C>
Edit<C> AddKey(const Doc<C>& doc, std::size_t s, Text<C> entry) {
    const std::size_t begin = doc.Range(s).first;
    const std::size_t last = EndOfEntries(doc, s);
    if (last == begin) return Edit<C>{begin, begin, std::move(entry)};  // nothing above the first header
    if (doc.recs.EndLen(last - 1) != 0) return Edit<C>{last, last, std::move(entry)};
    return Edit<C>{last - 1, last, Ended(doc, last - 1) + entry};
}

// A new section: at the end, no blank line before it.
template <class C>
Edit<C> AddSection(const Doc<C>& doc, View<C> section, const Text<C>& entry) {
    Text<C> text = HeaderLine(section) + entry;
    const std::size_t n = doc.recs.size();
    if (n > 0 && doc.recs.EndLen(n - 1) == 0) return Edit<C>{n - 1, n, Ended(doc, n - 1) + text};
    return Edit<C>{n, n, std::move(text)};
}

// The change WritePrivateProfileString would make, or nothing when the file stays as it is.
template <class C>
std::optional<Edit<C>> PlanWrite(const Doc<C>& doc, std::string_view sectionArg,
                                 const std::optional<std::string_view>& keyArg,
                                 const std::optional<std::string_view>& valueArg) {
    Text<C> sectionBuffer, keyBuffer, valueBuffer;
    const View<C> section = DropLeadingBlanks(Units(sectionArg, sectionBuffer));
    const auto s = doc.FindSectionToWrite(TrimBlanks(section));
    if (!keyArg) return RemoveSection(doc, s);

    const View<C> key = DropLeadingBlanks(Units(*keyArg, keyBuffer));
    std::optional<std::size_t> r;
    if (s) r = doc.FindKey(*s, TrimBlanks(key));
    if (!valueArg) return RemoveKey<C>(r);

    const View<C> value = DropLeadingBlanks(Units(*valueArg, valueBuffer));
    if (r) return ReplaceValue(doc, *r, value);
    Text<C> entry = EntryLine(key, value);
    if (s) return AddKey(doc, *s, std::move(entry));
    return AddSection(doc, section, entry);
}

template <class C>
std::size_t OffsetOf(const Doc<C>& doc, std::size_t r) {
    return r < doc.recs.size() ? doc.recs.Off(r) : doc.text.size();
}

// The lines of the new text from `pos` on, split again until they meet a line start of the
// old text (whose records, `delta` units further on now, are still those of doc.recs) past
// the edit's end: usually right after the edit's own lines, later when the edit ends in half
// a character (a value ending in a lead byte takes the CR or LF after it, and the line runs
// on). Answers them and the first old record kept after them.
template <class C>
std::pair<Lines, std::size_t> SplitAgain(const Doc<C>& doc, std::size_t pos, std::size_t editEnd, std::size_t next,
                                         std::int64_t delta) {
    const std::size_t n = doc.recs.size();
    auto shifted = [&](std::size_t r) {
        return static_cast<std::size_t>(static_cast<std::int64_t>(doc.recs.Off(r)) + delta);
    };
    const View<C> text(doc.text);
    Lines lines(pos);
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
    return {std::move(lines), next};
}

bool AnyHeader(const Lines& in, std::size_t begin, std::size_t end) {
    for (std::size_t r = begin; r < end; ++r)
        if (in.KindOf(r) == Kind::Header) return true;
    return false;
}

// Records [first, next) become `lines`; the records after them move with them (they hold
// lengths, not offsets), and the headers are numbered again where they must be.
template <class C>
void SpliceRecords(Doc<C>& doc, std::size_t first, std::size_t next, const Lines& lines) {
    const std::size_t n = doc.recs.size();
    const bool headersGone = AnyHeader(doc.recs, first, next);
    const bool headersCome = AnyHeader(lines, 0, lines.size());
    const std::int64_t moved = static_cast<std::int64_t>(lines.size()) - static_cast<std::int64_t>(next - first);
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

// Makes the edit: the text is spliced in place, and the lines from the edit on are split
// again, so that the records are those a fresh parse of the new text would give.
template <class C>
void ApplyEdit(Doc<C>& doc, const Edit<C>& edit) {
    const std::size_t from = OffsetOf(doc, edit.a);
    const std::size_t to = OffsetOf(doc, edit.b);
    const std::int64_t delta = static_cast<std::int64_t>(edit.text.size()) - static_cast<std::int64_t>(to - from);
    // A line ended by a lone CR before the edit takes an LF the edit may start with.
    std::size_t first = edit.a;
    if (first > 0 && doc.recs.EndLen(first - 1) == 1 && Code(doc.text[from - 1]) == '\r') --first;
    const std::size_t pos = first < edit.a ? doc.recs.Off(first) : from;
    doc.text.replace(from, to - from, edit.text);
    const auto [lines, next] = SplitAgain(doc, pos, from + edit.text.size(), edit.b, delta);
    SpliceRecords(doc, first, next, lines);
}

}  // namespace

template <class C>
bool WriteOne(Doc<C>& doc, std::string_view section, const std::optional<std::string_view>& key,
              const std::optional<std::string_view>& value, std::size_t maxBytes, bool& changed) {
    const std::optional<Edit<C>> edit = PlanWrite(doc, section, key, value);
    if (!edit) return true;
    const std::size_t removed = OffsetOf(doc, edit->b) - OffsetOf(doc, edit->a);
    if ((doc.text.size() - removed + edit->text.size()) * sizeof(C) > maxBytes) return false;
    ApplyEdit(doc, *edit);
    changed = true;
    return true;
}

template bool WriteOne(Doc<char>&, std::string_view, const std::optional<std::string_view>&,
                       const std::optional<std::string_view>&, std::size_t, bool&);
template bool WriteOne(Doc<char16_t>&, std::string_view, const std::optional<std::string_view>&,
                       const std::optional<std::string_view>&, std::size_t, bool&);

}  // namespace ini::parts
