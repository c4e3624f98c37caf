// Private-profile (INI) files, read and written the way the Windows profile functions
// treat them, over GBK byte strings (GBK file names, sections, keys and values).
#pragma once

#include <optional>
#include <string>

namespace platform::ini {

// The value, at most 10239 bytes and never a split character; the empty text when the
// file, the section or the key is missing, or the entry has no "=".
std::string ReadConfigItem(const std::string& file, const std::string& section, const std::string& key);

// Writes one key (creating the file, section or key when missing), keeping every other
// line byte for byte. A missing value deletes the key, a missing key the section.
// The file is replaced atomically; on failure it is left exactly as it was and the
// answer is false.
bool WriteConfigItem(const std::string& file, const std::string& section, const std::optional<std::string>& key,
                     const std::optional<std::string>& value);

// Whether the file can be opened and read as a regular file (a missing file, a folder in
// its place or one without read permission cannot).
bool FileReadable(const std::string& file);

// Drops every file kept in memory, so the next call parses from disk. The cache checks
// each file's size, modification time and inode on every call anyway; this is for tests
// and fuzzing, which rewrite one file faster than the clock's tick.
void ForgetCachedFiles();

// Writes are replaced atomically but not forced to the disk one by one (that would make a
// save of hundreds of keys slow): this puts every file written since the last call, and
// its folder entry, on the disk. Call it when a burst of writes is done. False when any
// could not be synced.
bool FlushWrittenFiles();

}  // namespace platform::ini
