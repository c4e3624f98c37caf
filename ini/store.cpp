// The kept documents of INI files, over the file layer (ini/file.h).
#include "ini/store.h"

#include <cerrno>
#include <ctime>
#include <list>
#include <optional>
#include <mutex>
#include <utility>

#include "ini/file.h"
#include "text/gbk.h"

namespace ini {

namespace {

// The kept files: at most this many, and beyond the most recent one at most this much text.
constexpr std::size_t kMaxCachedFiles = 8;
constexpr std::size_t kMaxCachedBytes = std::size_t{64} << 20;

struct Cached {
    std::string path;  // native
    file::Stamp stamp;
    std::shared_ptr<Document> doc;
    std::size_t bytes = 0;
    // The file had changed just before it was taken: a change in the same tick of the
    // file system's clock would keep the stamp, so the bytes are compared at the next use.
    bool recent = false;
};

std::mutex gMutex;
std::list<Cached> gCache;  // most recently used first

void Forget(const std::string& path) {
    gCache.remove_if([&](const Cached& c) { return c.path == path; });
}

// Makes room, before a file of `incoming` bytes is read, by dropping the kept documents that
// could not stay beside it: a large document dropped only after the next one is read would
// be held twice over for the length of that reading.
void MakeRoom(std::size_t incoming) {
    std::size_t count = 1, bytes = incoming;
    for (auto it = gCache.begin(); it != gCache.end();) {
        ++count;
        bytes += it->bytes;
        if (count > kMaxCachedFiles || bytes > kMaxCachedBytes) {
            bytes -= it->bytes;
            --count;
            it = gCache.erase(it);
        } else {
            ++it;
        }
    }
}

void Keep(const std::string& path, const file::Stamp& stamp, std::shared_ptr<Document> doc, bool recent) {
    Forget(path);
    gCache.push_front(Cached{path, stamp, std::move(doc), static_cast<std::size_t>(stamp.size), recent});
    std::size_t count = 0, bytes = 0;
    for (auto it = gCache.begin(); it != gCache.end();) {
        ++count;
        bytes += it->bytes;
        if (count > 1 && (count > kMaxCachedFiles || bytes > kMaxCachedBytes))
            it = gCache.erase(it);
        else
            ++it;
    }
}

// The document of the file as it is on the disk now: the kept one while the file's stamp
// (device, inode, size, modification and change times) is the one it was kept with and,
// for a file that had just changed when it was kept, its bytes are still the document's;
// else a fresh reading (docs/ini-format.md, "The kept copy"). Null with `status` Missing or Failed.
std::shared_ptr<Document> Acquire(const std::string& path, file::Status& status, int& error) {
    file::Stamp stamp;
    status = file::Look(path, stamp, error);
    if (status != file::Status::Ok) {
        Forget(path);
        return nullptr;
    }
    for (auto it = gCache.begin(); it != gCache.end(); ++it) {
        if (it->path != path) continue;
        if (it->stamp == stamp) {
            if (it->recent) {
                const std::time_t since = std::time(nullptr);
                std::string scratch;
                if (!file::Holds(path, it->doc->Bytes(scratch), stamp)) {
                    gCache.erase(it);
                    break;
                }
                it->recent = file::Recent(stamp, since);
            }
            gCache.splice(gCache.begin(), gCache, it);
            return gCache.front().doc;
        }
        gCache.erase(it);
        break;
    }
    MakeRoom(static_cast<std::size_t>(stamp.size));
    const std::time_t since = std::time(nullptr);
    std::string bytes;
    status = file::Read(path, Document::MaxBytes(), bytes, stamp, error);
    if (status != file::Status::Ok) return nullptr;
    auto doc = std::make_shared<Document>(Document::Parse(std::move(bytes)));
    Keep(path, stamp, doc, file::Recent(stamp, since));
    return doc;
}

// Puts the edited document on the disk and keeps it as the file's.
bool Store(const std::string& path, std::shared_ptr<Document> doc, int& error) {
    Forget(path);  // whatever happens, the kept copy is no longer the file's
    if (!doc->Changed()) return true;
    file::Stamp stamp;
    std::string scratch;
    const std::time_t since = std::time(nullptr);
    if (!file::Replace(path, doc->Bytes(scratch), stamp, error)) return false;
    doc->MarkSaved();
    Keep(path, stamp, std::move(doc), file::Recent(stamp, since));
    return true;
}

// The frame of every entry point: the GBK name as a native path (ENOENT when it has none),
// the lock, and running out of memory on an enormous file as a failure (ENOMEM). `failed`
// is the answer in those cases.
template <typename Result, typename Body>
Result OnFile(const std::string& file, int& error, Result failed, Body&& body) {
    try {
        const std::string path = gbk::ToNativePath(file);
        if (path.empty()) {
            error = ENOENT;
            return failed;
        }
        std::lock_guard lock(gMutex);
        return body(path);
    } catch (...) {
        error = ENOMEM;
        return failed;
    }
}

}  // namespace

std::string ReadConfigItem(const std::string& file, const std::string& section, const std::string& key) {
    int error = 0;
    return OnFile(file, error, std::string(), [&](const std::string& path) {
        file::Status status;
        const auto doc = Acquire(path, status, error);
        return doc ? doc->Read(section, key) : std::string();
    });
}

bool WriteConfigItem(const std::string& file, const std::string& section, const std::optional<std::string>& key,
                     const std::optional<std::string>& value) {
    int error = 0;
    return WriteConfigItem(file, section, key, value, error);
}

bool WriteConfigItem(const std::string& file, const std::string& section, const std::optional<std::string>& key,
                     const std::optional<std::string>& value, int& error) {
    error = 0;
    return OnFile(file, error, false, [&](const std::string& path) {
        file::Status status;
        std::shared_ptr<Document> doc = Acquire(path, status, error);
        if (status == file::Status::Failed) return false;
        // The kept document is edited in place unless someone still reads it: a copy of a
        // large file would double what it costs. It is no longer the file's either way.
        Forget(path);
        if (!doc)
            doc = std::make_shared<Document>();
        else if (doc.use_count() > 1)
            doc = std::make_shared<Document>(*doc);
        std::optional<std::string_view> k, v;
        if (key) k = *key;
        if (value) v = *value;
        if (!doc->Write(section, k, v)) {
            error = EFBIG;  // the document would outgrow what a file may hold
            return false;
        }
        return Store(path, std::move(doc), error);
    });
}

std::shared_ptr<const Document> LoadDocument(const std::string& file, bool missingIsEmpty, int& error) {
    return OnFile(file, error, std::shared_ptr<const Document>(),
                  [&](const std::string& path) -> std::shared_ptr<const Document> {
                      file::Status status;
                      auto doc = Acquire(path, status, error);
                      if (!doc && status == file::Status::Missing && missingIsEmpty)
                          return std::make_shared<const Document>();
                      return doc;
                  });
}

std::optional<Document> EditDocument(const std::string& file, int& error) {
    return OnFile(file, error, std::optional<Document>(), [&](const std::string& path) -> std::optional<Document> {
        file::Status status;
        std::shared_ptr<Document> doc = Acquire(path, status, error);
        if (!doc) {
            if (status == file::Status::Missing) return Document();
            return std::nullopt;
        }
        Forget(path);
        if (doc.use_count() == 1) return std::move(*doc);
        return *doc;  // still read by someone else
    });
}

bool SaveDocument(const std::string& file, Document document, int& error) {
    return OnFile(file, error, false, [&](const std::string& path) {
        return Store(path, std::make_shared<Document>(std::move(document)), error);
    });
}

bool FileReadable(const std::string& file) {
    const std::string path = gbk::ToNativePath(file);
    return !path.empty() && file::Readable(path);
}

void ForgetCachedFiles() {
    std::lock_guard lock(gMutex);
    gCache.clear();
}

}  // namespace ini
