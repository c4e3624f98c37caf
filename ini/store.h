// Private-profile (INI) files, read and written the way the Windows profile functions
// treat them (the rules: docs/ini-format.md), over GBK byte strings (GBK file names,
// sections, keys and values).
// The rules live in the document layer (ini/document.h); this is the file side:
// each file's document is kept in memory while the file on disk is unchanged.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ini/document.h"

namespace ini {

// The value, at most 10239 bytes and never a split character; the empty text when the
// file, the section or the key is missing, or the entry has no "=".
std::string ReadConfigItem(const std::string& file, const std::string& section, const std::string& key);

// Writes one key (creating the file, section or key when missing), keeping every other
// line byte for byte. A missing value deletes the key, a missing key the section.
// The file is replaced atomically and is on the disk when this answers true; on failure
// it is left exactly as it was and the answer is false.
bool WriteConfigItem(const std::string& file, const std::string& section, const std::optional<std::string>& key,
                     const std::optional<std::string>& value);
// The same, with the errno of a failure in `error` (0 when none is known).
bool WriteConfigItem(const std::string& file, const std::string& section, const std::optional<std::string>& key,
                     const std::optional<std::string>& value, int& error);

// The whole file as one document, read once: a file changed meanwhile cannot mix into it.
// Null when it cannot be read (the errno in `error`); a missing file reads as an empty
// document only when `missingIsEmpty`.
std::shared_ptr<const Document> LoadDocument(const std::string& file, bool missingIsEmpty, int& error);

// The file's document to be edited and saved: the kept one is handed over rather than
// copied (the next use of the file reads it again); a missing file gives an empty one.
// Nothing when the file cannot be read (the errno in `error`).
std::optional<Document> EditDocument(const std::string& file, int& error);

// Replaces the file by the document in one atomic step (nothing at all when the document
// holds no change), on the disk when this answers true. On failure the file is as it was.
bool SaveDocument(const std::string& file, Document document, int& error);

// Whether the file can be opened and read as a regular file (a missing file, a folder in
// its place or one without read permission cannot). Nothing but a regular file is opened.
bool FileReadable(const std::string& file);

// Drops every file kept in memory, so the next call parses from disk. The cache checks
// each file's device, inode, size, modification and change times on every call anyway
// (docs/ini-format.md, "The kept copy"); this is for tests and fuzzing, which rewrite one
// file faster than the clock's tick.
void ForgetCachedFiles();

}  // namespace ini
