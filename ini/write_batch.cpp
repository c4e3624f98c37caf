// The batch writer: plans the writes record by record, then puts the new text together
// from spans of the old one and the new lines.
#include "write_batch.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "read.h"
#include "sections.h"
#include "utf16.h"
#include "write_one.h"

namespace ini::parts {

namespace {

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
// gone, so a save never holds the records and two texts at once. It must stay where it is
// while its pieces are used.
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

// The entries in the document's units, leading blanks dropped, with the trimmed names they
// are looked up by.
template <class C>
struct Writes {
    std::vector<Text<C>> sections, keys, values;
    std::vector<Text<C>> names, trimmedKeys;  // the sections and keys trimmed
};

// False when a section, key or value holds a line break or a zero.
template <class C>
bool ToUnits(const std::vector<Assignment>& entries, Writes<C>& w) {
    for (const Assignment& e : entries) {
        Text<C> buffer;
        w.sections.emplace_back(DropLeadingBlanks(Units(CString(e.section), buffer)));
        w.keys.emplace_back(DropLeadingBlanks(Units(CString(e.key), buffer)));
        w.values.emplace_back(DropLeadingBlanks(Units(CString(e.value), buffer)));
        if (HasBreak<C>(w.sections.back()) || HasBreak<C>(w.keys.back()) || HasBreak<C>(w.values.back())) return false;
        w.names.push_back(Text<C>(TrimBlanks(View<C>(w.sections.back()))));
    }
    w.trimmedKeys.reserve(w.keys.size());
    for (const Text<C>& k : w.keys) w.trimmedKeys.emplace_back(TrimBlanks(View<C>(k)));
    return true;
}

// Whether a new line, ended by CR LF, reads back as one line of that kind and name.
template <class C>
bool ReadsAs(const Text<C>& line, Kind kind, View<C> name) {
    const Parsed p = ParseLine(View<C>(line).substr(0, line.size() - 2));
    return OneLine(View<C>(line), 2) && p.kind == kind &&
           NamesEqual(View<C>(line).substr(p.nameBegin, p.nameEnd - p.nameBegin), name);
}

// An existing key: its line becomes name=value, ended as before.
template <class C>
bool PlanNewValue(const Doc<C>& doc, std::size_t r, View<C> value, Batch<C>& batch) {
    std::optional<Text<C>> text = NewValueLine(doc, r, value);
    if (!text) return true;
    if (!OneLine(View<C>(*text), doc.recs.EndLen(r))) return false;
    batch.replaced[r] = std::move(*text);
    return true;
}

// A new key after the last entry of its section.
template <class C>
bool PlanNewKey(const Doc<C>& doc, std::size_t s, const Text<C>& entry, Batch<C>& batch) {
    const std::size_t last = EndOfEntries(doc, s);
    // Nothing above the first header: the key would go first in the file, where it could
    // start a byte-order mark; left to the one-by-one path.
    if (last == doc.Range(s).first) return false;
    batch.afterRecord[last - 1] += entry;
    return true;
}

// A new section at the end; the writes to one new section share its header.
template <class C>
bool PlanNewSection(View<C> section, View<C> name, const Text<C>& entry,
                    std::unordered_map<Text<C>, std::size_t>& newByName, Batch<C>& batch) {
    auto [it, added] = newByName.try_emplace(Folded(name), batch.newSections.size());
    if (added) {
        Text<C> header = HeaderLine(section);
        if (!ReadsAs(header, Kind::Header, name)) return false;
        batch.newSections.emplace_back(std::move(header), Text<C>());
    }
    batch.newSections[it->second].second += entry;
    return true;
}

// What each write changes, record by record; false for a write that is not for this path.
template <class C>
bool PlanWrites(const Doc<C>& doc, const Writes<C>& w, Batch<C>& batch) {
    const std::vector<Query> found = Locate(doc, w.names, w.trimmedKeys);
    std::unordered_map<Text<C>, std::size_t> newByName;  // folded name -> its new section
    std::unordered_map<Text<C>, bool> seen;              // folded section and key, once each
    for (std::size_t i = 0; i < w.keys.size(); ++i) {
        Text<C> folded = Folded(View<C>(w.names[i]));
        folded += C(0);
        folded += Folded(View<C>(w.trimmedKeys[i]));
        if (!seen.emplace(std::move(folded), true).second) return false;

        const View<C> value(w.values[i]);
        const Text<C> entry = EntryLine(View<C>(w.keys[i]), value);
        if (!ReadsAs(entry, Kind::Entry, View<C>(w.trimmedKeys[i]))) return false;

        bool planned;
        if (found[i].record)
            planned = PlanNewValue(doc, *found[i].record, value, batch);
        else if (found[i].section)
            planned = PlanNewKey(doc, *found[i].section, entry, batch);
        else
            planned = PlanNewSection(View<C>(w.sections[i]), View<C>(w.names[i]), entry, newByName, batch);
        if (!planned) return false;
    }
    return true;
}

// Puts the pieces of the new text together: the old text as it is between the records the
// writes touch, their new lines, then the new sections.
template <class C>
class Assembly {
public:
    Assembly(const Doc<C>& doc, Batch<C>& batch) : doc_(doc), batch_(batch), n_(doc.recs.size()) {
        // A line without a line end (the file's last) that gets lines after it is ended
        // first. Only the last line can lack one; written one by one, the line end may be
        // added to it before or after its own new text, so both must take it the same way.
        if (n_ > 0 && doc.recs.EndLen(n_ - 1) == 0) {
            const View<C> last = doc.Whole(n_ - 1);
            lastTakesAnEnd_ = LineAt(last, 0).second == 0 && TakesAnEnd(last);
        }
    }

    // False when a line end that the lines after it need would change a line.
    bool Run() { return AddRecords() && AddNewSections(); }

private:
    // Only the records the writes touch are visited; the old text between them goes in as
    // one piece, so a file of millions of lines costs what its few hundred edits cost.
    std::vector<std::size_t> Touched() const {
        std::vector<std::size_t> touched;
        touched.reserve(batch_.replaced.size() + batch_.afterRecord.size());
        for (const auto& entry : batch_.replaced) touched.push_back(entry.first);
        for (const auto& entry : batch_.afterRecord)
            if (!batch_.replaced.contains(entry.first)) touched.push_back(entry.first);
        std::sort(touched.begin(), touched.end());
        return touched;
    }

    bool AddRecords() {
        const std::vector<std::size_t> touched = Touched();
        const View<C> old(doc_.text);
        std::size_t at = 0;  // where the old text not yet taken starts
        for (const std::size_t r : touched) {
            batch_.Add(old.substr(at, doc_.recs.Off(r) - at));
            at = doc_.recs.End(r);
            const auto rep = batch_.replaced.find(r);
            tail_ = rep != batch_.replaced.end() ? View<C>(rep->second) : doc_.Whole(r);
            batch_.Add(tail_);
            const auto more = batch_.afterRecord.find(r);
            if (more != batch_.afterRecord.end()) {
                if (!Ended()) return false;
                batch_.Add(more->second);
                tail_ = View<C>(more->second).substr(more->second.size() - 2);  // what follows comes after a line end
            }
        }
        batch_.Add(old.substr(at));
        if (n_ > 0 && (touched.empty() || touched.back() != n_ - 1)) tail_ = doc_.Whole(n_ - 1);
        return true;
    }

    bool AddNewSections() {
        if (batch_.newSections.empty()) return true;
        if (n_ > 0 && !Ended()) return false;
        for (const auto& [header, lines] : batch_.newSections) {
            batch_.Add(header);
            batch_.Add(lines);
        }
        return true;
    }

    // Makes the output end with a line end, unless its last line cannot take one.
    bool Ended() {
        if (!tail_.empty() && LineAt(tail_, 0).second != 0) return true;
        if (!lastTakesAnEnd_) return false;
        batch_.Add(batch_.crlf);
        // A lead byte at the end would take the CR with it, and the line would change.
        return TakesAnEnd(tail_);
    }

    const Doc<C>& doc_;
    Batch<C>& batch_;
    const std::size_t n_;
    bool lastTakesAnEnd_ = true;
    View<C> tail_;  // what the output holds since the start of its last line
};

// Fills `batch`; false when the writes are for the one-by-one path.
template <class C>
bool BatchText(const Doc<C>& doc, const std::vector<Assignment>& entries, Batch<C>& batch) {
    Writes<C> writes;
    return ToUnits(entries, writes) && PlanWrites(doc, writes, batch) && Assembly<C>(doc, batch).Run();
}

}  // namespace

template <class C>
std::optional<bool> WriteBatch(Doc<C>& doc, const std::vector<Assignment>& entries, std::size_t maxBytes,
                               bool& changed) {
    Batch<C> batch;
    if (!BatchText(doc, entries, batch)) return std::nullopt;
    if (batch.size * sizeof(C) > maxBytes) return false;
    if (batch.Same(doc.text)) return true;
    changed = true;
    doc.Forget();
    doc.text = batch.Joined();
    return true;
}

template std::optional<bool> WriteBatch(Doc<char>&, const std::vector<Assignment>&, std::size_t, bool&);
template std::optional<bool> WriteBatch(Doc<char16_t>&, const std::vector<Assignment>&, std::size_t, bool&);

}  // namespace ini::parts
