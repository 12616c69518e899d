/*
 * Writes a file under a temporary name and moves it into place with one rename. The usual path is
 * Create, Write, Seal, Publish; a failed write, flush or rename discards the temporary file before
 * the error is thrown. A non-empty m_tempPath means this object still has a file to remove, so
 * moves, Publish and Discard all empty it. Both the unlink and the rename hold the directory's
 * lock.
 */
#include "engine/core/StagedFile.h"

#include "engine/core/DirectoryLock.h"
#include "engine/core/Errors.h"
#include "engine/core/File.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>
#include <utility>

namespace engine {

namespace {

void UnlinkLocked(const std::string& path) {
    auto held = DirectoryLock::Hold(Path::GetDirectoryName(path));
    ::unlink(path.c_str());
}

} // namespace

StagedFile::~StagedFile() { Discard(); }

// std::exchange leaves the source's m_tempPath surely empty, which a plain string move does not
// promise. Otherwise the source's destructor could unlink the file that now belongs here.
StagedFile::StagedFile(StagedFile&& other) noexcept
    : m_path(std::move(other.m_path)), m_tempPath(std::exchange(other.m_tempPath, std::string())),
      m_verb(std::move(other.m_verb)), m_file(std::move(other.m_file)), m_sealed(other.m_sealed),
      m_durability(other.m_durability) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
    if (this != &other) {
        Discard();
        m_path = std::move(other.m_path);
        m_tempPath = std::exchange(other.m_tempPath, std::string());
        m_verb = std::move(other.m_verb);
        m_file = std::move(other.m_file);
        m_sealed = other.m_sealed;
        m_durability = other.m_durability;
    }
    return *this;
}

StagedFile StagedFile::Create(const std::string& path, const char* marker, const char* verb) {
    StagedFile staged;
    const int fd = File::CreateTempSibling(path, marker, staged.m_tempPath);
    if (fd < 0) {
        staged.m_tempPath.clear();
        FileDescriptor::Throw(verb, path, errno);
    }
    staged.m_path = path;
    staged.m_verb = verb;
    staged.m_file = FileDescriptor(fd, std::string(verb) + " \"" + path + "\"");
    return staged;
}

void StagedFile::Write(const uint8_t* data, size_t size) {
    try {
        m_file.WriteAll(data, size);
    } catch (const IOError&) {
        Discard();
        throw;
    }
}

void StagedFile::Seal(Durability durability) {
    if (m_sealed) return;
    try {
        m_file.Flush(durability);
        m_file.Close();
    } catch (const IOError&) {
        Discard();
        throw;
    }
    m_sealed = true;
    m_durability = durability;
}

void StagedFile::Publish(Durability durability) {
    Seal(durability);
    Publish();
}

void StagedFile::Publish() {
    if (m_tempPath.empty()) FileDescriptor::Throw(m_verb, m_path, ENOENT);
    // Does nothing when already sealed, so the durability recorded by the earlier Seal still
    // decides about the directory flush below.
    Seal(Durability::Cached);
    const int code = PublishByRename(m_tempPath, m_path, Durability::Cached);
    if (code != 0) {
        Discard();
        FileDescriptor::Throw(m_verb, m_path, code);
    }
    // The temporary name is gone after the rename. Clearing it before the directory flush means
    // that a throw from Sync leaves nothing for the destructor to unlink.
    m_tempPath.clear();
    if (m_durability == Durability::Flushed) {
        const std::string dir = Path::GetDirectoryName(m_path);
        Directory::Sync(dir.empty() ? "." : dir);
    }
}

void StagedFile::Discard() {
    m_file = FileDescriptor();
    if (!m_tempPath.empty()) UnlinkLocked(std::exchange(m_tempPath, std::string()));
}

int StagedFile::PublishByRename(const std::string& from, const std::string& to, Durability durability) {
    {
        auto held = DirectoryLock::Hold(Path::GetDirectoryName(to));
        // errno is read into the return value before `held` is destroyed, so releasing the lock
        // cannot change it.
        if (::rename(from.c_str(), to.c_str()) != 0) return errno;
    }
    if (durability != Durability::Flushed) return 0;
    try {
        const std::string dir = Path::GetDirectoryName(to);
        Directory::Sync(dir.empty() ? "." : dir);
    } catch (const IOError& e) {
        // An error without a code must not return 0, which means success. The rename has already
        // happened here, so a failure does not mean that `to` still holds the old file.
        return e.code() != 0 ? e.code() : EIO;
    }
    return 0;
}

} // namespace engine
