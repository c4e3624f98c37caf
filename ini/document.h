// A private-profile (INI) file held in memory: bytes in, the reads and writes of the
// Windows profile functions, bytes out. No file system here; ini/file.h puts a
// document on the disk and back.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ini {

class Document {
public:
    // An empty GBK file (what a missing file reads as, and what a first write creates).
    Document();
    // The file's bytes: GBK, or UTF-16LE after its byte-order mark; std::length_error from
    // 4 GB on (no file past kMaxBytes is ever read).
    static Document Parse(std::string bytes);

    Document(const Document& other);
    Document& operator=(const Document& other);
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

    // GetPrivateProfileStringA with a 10240-byte buffer and no default: at most 10239 bytes,
    // never a split character; the empty text for a missing section or key.
    std::string Read(std::string_view section, std::string_view key) const;

    // WritePrivateProfileStringA: no value deletes the key, no key the section. A value
    // is cut at its first CR or LF, so it is never more than one line of the file. Answers
    // false, and leaves the document as it was, when the file would grow past the largest
    // one this code reads.
    bool Write(std::string_view section, const std::optional<std::string_view>& key,
               const std::optional<std::string_view>& value);

    // Many reads at once, each as the one-key Read answers it; each section concerned is
    // gone through once, so the cost is one pass over the file, not one per key.
    struct Key {
        std::string_view section, key;
    };
    std::vector<std::string> Read(const std::vector<Key>& keys) const;

    // Many writes at once, giving byte for byte what one Write per entry in that order
    // gives, in one pass over the file. All or nothing: false, and the document as it was,
    // when the file would grow past the limit.
    struct Entry {
        std::string_view section, key, value;
    };
    bool Write(const std::vector<Entry>& entries);

    // The file's bytes as they stand.
    std::string Bytes() const;
    // The same without a copy where the text is the bytes; `scratch` holds them otherwise.
    std::string_view Bytes(std::string& scratch) const;
    // Whether a write changed anything since the document was parsed.
    bool Changed() const;
    // From now on the document counts as unchanged (it is what the file holds).
    void MarkSaved();

    // Larger files are neither read nor written.
    static constexpr std::size_t kMaxBytes = std::size_t{256} << 20;
    // The limit in force: kMaxBytes, unless a test lowered it.
    static std::size_t MaxBytes();
    // Lowers the limit for as long as it lives, so that a test reaches it without a file
    // of hundreds of megabytes. One at a time; not for use beside other threads' writes.
    class LimitForTesting {
    public:
        explicit LimitForTesting(std::size_t bytes);
        LimitForTesting(const LimitForTesting&) = delete;
        LimitForTesting& operator=(const LimitForTesting&) = delete;
        ~LimitForTesting();

    private:
        std::size_t saved_;
    };

private:
    void Edited();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ini
