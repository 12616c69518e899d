/*
 * Owns one POSIX descriptor and turns failed system calls into exceptions. m_fd is -1 while
 * nothing is owned; moving away, Close and Release put it back to -1, so a descriptor is closed at
 * most once. The label stored beside it at Open begins the messages that Fail builds, and
 * ThrowMessage picks the exception type from the code.
 */
#include "engine/core/FileDescriptor.h"

#include "engine/core/Errors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace engine {

namespace {

[[noreturn]] void ThrowMessage(const std::string& message, int code) {
    if (code == ENOENT) throw FileNotFoundException(message, code);
    throw IOError(message, code);
}

} // namespace

// The code arrives by value, so building the message cannot alter it even if that changes errno.
void FileDescriptor::Throw(const std::string& what, const std::string& path, int code) {
    ThrowMessage(what + " \"" + path + "\": " + std::strerror(code), code);
}

FileDescriptor::FileDescriptor(int fd, std::string what) : m_fd(fd), m_what(std::move(what)) {}

FileDescriptor::~FileDescriptor() {
    // A close error is dropped here, since a destructor must not throw; Close reports it.
    if (m_fd >= 0) ::close(m_fd);
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_what(std::move(other.m_what)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_what = std::move(other.m_what);
    }
    return *this;
}

FileDescriptor FileDescriptor::Open(const std::string& path, int flags, mode_t mode, const char* verb) {
    // The access mode is a masked field, not a single bit: O_WRONLY | O_CREAT masks to O_WRONLY
    // and gives "cannot write".
    if (!verb) verb = (flags & O_ACCMODE) == O_RDONLY ? "cannot read" : "cannot write";
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) Throw(verb, path, errno);
    return FileDescriptor(fd, std::string(verb) + " \"" + path + "\"");
}

void FileDescriptor::Fail(int code) const { ThrowMessage(m_what + ": " + std::strerror(code), code); }

void FileDescriptor::WriteAll(const uint8_t* data, size_t size) {
    // Checked before the loop, so even a zero-byte write on a closed descriptor throws.
    if (m_fd < 0) Fail(EBADF);
    size_t done = 0;
    while (done < size) {
        // If 4 of 10 bytes go out, the next call starts at data + 4 with 6 left.
        const ssize_t n = ::write(m_fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(errno);
        }
        done += static_cast<size_t>(n);
    }
}

size_t FileDescriptor::ReadAt(uint8_t* buffer, size_t size, uint64_t offset) {
    for (;;) {
        const ssize_t n = ::pread(m_fd, buffer, size, static_cast<off_t>(offset));
        if (n >= 0) return static_cast<size_t>(n);
        if (errno != EINTR) Fail(errno);
    }
}

struct stat FileDescriptor::Stat() const {
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) Fail(errno);
    return st;
}

void FileDescriptor::Flush(Durability durability) {
    switch (durability) {
    case Durability::Cached:
        return;
    case Durability::WritebackStarted:
        ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE); // advice: a later flush finds any failure
        return;
    case Durability::DataFlushed:
    case Durability::Flushed:
        if (::fdatasync(m_fd) != 0) Fail(errno);
        return;
    }
}

void FileDescriptor::StartWriteback(uint64_t offset, uint64_t length) {
    ::sync_file_range(m_fd, static_cast<off64_t>(offset), static_cast<off64_t>(length), SYNC_FILE_RANGE_WRITE);
}

void FileDescriptor::Close() {
    // Cleared before closing: if Fail throws, the destructor must not close a number the system
    // may have reused.
    const int fd = std::exchange(m_fd, -1);
    if (fd >= 0 && ::close(fd) != 0) Fail(errno);
}

int FileDescriptor::Release() { return std::exchange(m_fd, -1); }

} // namespace engine
