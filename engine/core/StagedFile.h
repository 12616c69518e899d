#pragma once
// A whole file written beside its path and published there by one rename:
// write, then flush as far as asked, then rename over whatever the path held,
// so the path names the old file or the whole new one, never a part. The one
// durable-write mechanism of the engine (File's whole-file writes and copies,
// the download handlers).
//
//   auto staged = engine::StagedFile::Create(path);
//   staged.Write(data, size);
//   staged.Publish(engine::Durability::Flushed);   // data, rename, directory
//
// A file never published is removed with the StagedFile. Failures throw
// IOError naming the path ("cannot write \"<path>\": ..."); the temporary file
// is then removed. Any thread; flushing blocks (file workers).
#include "engine/core/Durability.h"
#include "engine/core/FileDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

class StagedFile {
public:
    StagedFile() = default;
    ~StagedFile();
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&& other) noexcept;

    // A new temporary sibling of `path` (File::CreateTempSibling with `marker`),
    // opened for writing. `verb` names failures ("cannot write").
    static StagedFile Create(const std::string& path, const char* marker = ".tmp-", const char* verb = "cannot write");

    const std::string& path() const { return m_path; }
    // The temporary file; empty once published or discarded.
    const std::string& tempPath() const { return m_tempPath; }
    FileDescriptor& descriptor() { return m_file; }

    void Write(const uint8_t* data, size_t size);
    // Flushes the data as `durability` asks and closes the file, which stays
    // unpublished (for a caller that checks it first). Publish after it then
    // flushes the directory when `durability` was Flushed.
    void Seal(Durability durability);
    // Seals (unless done) and renames the file onto the path; with Flushed,
    // the directory is flushed after.
    void Publish(Durability durability);
    void Publish();
    // Removes the temporary file (nothing once published).
    void Discard();

    // The last step of a durable write whose data is flushed already: `from`
    // renamed onto `to` under the directory's lock (DirectoryLock), and with
    // Flushed `to`'s directory flushed after. 0, or the OS error code.
    static int PublishByRename(const std::string& from, const std::string& to, Durability durability);

private:
    std::string m_path;
    std::string m_tempPath;
    std::string m_verb;
    FileDescriptor m_file;
    bool m_sealed = false;
    Durability m_durability = Durability::Cached;
};

} // namespace engine
