// A private-profile (INI) file held in memory: bytes in, the reads and writes of the
// Windows profile functions, bytes out. No file system here; platform/ini/file.h puts a
// document on the disk and back.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::ini {

class Document {
public:
    // An empty GBK file (what a missing file reads as, and what a first write creates).
    Document();
    // The file's bytes: GBK, or UTF-16LE after its byte-order mark.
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

    // The file's bytes as they stand.
    std::string Bytes() const;
    // Whether a write changed anything since the document was parsed.
    bool Changed() const;
    // From now on the document counts as unchanged (it is what the file holds).
    void MarkSaved();

    // Larger files are neither read nor written.
    static constexpr std::size_t kMaxBytes = std::size_t{256} << 20;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::ini
