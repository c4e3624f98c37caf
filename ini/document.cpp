// The private-profile rules of docs/ini-format.md over a document in memory: the document's
// face, which hands each call to its parts for the text the file holds (GBK bytes, or
// UTF-16 units after a byte-order mark).
//
// The parts, each in a file of its own:
//  - lines.h: a file is held as its text and a record of two bytes per line (length,
//    line-end length, kind). Consecutive blank lines share one record. Names and values
//    are found again from the line's text when they are needed, so a file of tens of
//    megabytes costs little more than its text.
//  - doc.h, sections.h: the first section of each name is found through a table built
//    when it is first needed, so a lookup does not walk the headers of the file.
//  - read.h: the reads; write_one.h: one write as one edit of the records; write_batch.h:
//    many writes in one pass; utf16.h: UTF-16 files.
#include "ini/document.h"

#include <atomic>
#include <stdexcept>

#include "doc.h"
#include "read.h"
#include "units.h"
#include "utf16.h"
#include "write_batch.h"
#include "write_one.h"

namespace ini {

using parts::AnyDoc;
using parts::CString;
using parts::Doc;

namespace {

std::atomic<std::size_t> gMaxFileBytes{Document::kMaxBytes};
// The line records must stay addressable in 32 bits.
static_assert(Document::kMaxBytes < (std::size_t{1} << 32));

AnyDoc ParseFile(std::string bytes) {
    // The line records could not address a larger text; no file that large is ever read.
    if (bytes.size() >= (std::size_t{1} << 32)) throw std::length_error("INI text too large");
    if (parts::HasUtf16Mark(bytes)) return parts::ParseUtf16(bytes);
    Doc<char> doc;
    doc.text = std::move(bytes);
    doc.Split();
    return doc;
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
    return std::visit([&](const auto& doc) { return parts::ValueOf(doc, section, key); }, impl_->doc);
}

std::vector<std::string> Document::Read(const std::vector<Key>& keys) const {
    impl_->Ready();
    std::vector<parts::Lookup> lookups;
    lookups.reserve(keys.size());
    for (const Key& k : keys) lookups.push_back({k.section, k.key});
    return std::visit([&](const auto& doc) { return parts::ValuesOf(doc, lookups); }, impl_->doc);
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
    const bool ok = std::visit(
        [&](auto& doc) { return parts::WriteOne(doc, section, key, value, MaxBytes(), changed); }, impl_->doc);
    if (!changed) return ok;
    Edited();
    return ok;
}

bool Document::Write(const std::vector<Entry>& entries) {
    std::vector<parts::Assignment> cut;
    cut.reserve(entries.size());
    for (const Entry& e : entries) {
        const std::string_view value = CString(e.value);
        cut.push_back({e.section, e.key, value.substr(0, value.find_first_of("\r\n"))});
    }
    impl_->Ready();
    bool changed = false;
    const std::optional<bool> done =
        std::visit([&](auto& doc) { return parts::WriteBatch(doc, cut, MaxBytes(), changed); }, impl_->doc);
    if (done) {
        if (changed) {
            impl_->stale = true;
            Edited();
        }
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

void Document::Edited() {
    impl_->changed = true;
    // A GBK file whose first line now starts with FF FE reads as UTF-16 from now on.
    if (auto* gbkDoc = std::get_if<Doc<char>>(&impl_->doc)) {
        if (parts::HasUtf16Mark(gbkDoc->text)) {
            std::string bytes = std::move(gbkDoc->text);
            impl_->doc = ParseFile(std::move(bytes));
            impl_->stale = false;
        }
    }
}

std::string_view Document::Bytes(std::string& scratch) const {
    if (const auto* gbkDoc = std::get_if<Doc<char>>(&impl_->doc)) return gbkDoc->text;
    scratch = parts::FileBytes(std::get<Doc<char16_t>>(impl_->doc));
    return scratch;
}

std::string Document::Bytes() const {
    if (const auto* gbkDoc = std::get_if<Doc<char>>(&impl_->doc)) return gbkDoc->text;
    return parts::FileBytes(std::get<Doc<char16_t>>(impl_->doc));
}

std::size_t Document::MaxBytes() { return gMaxFileBytes.load(std::memory_order_relaxed); }

Document::LimitForTesting::LimitForTesting(std::size_t bytes) : saved_(gMaxFileBytes.exchange(bytes)) {}
Document::LimitForTesting::~LimitForTesting() { gMaxFileBytes.store(saved_); }

bool Document::Changed() const { return impl_->changed; }

void Document::MarkSaved() { impl_->changed = false; }

}  // namespace ini
