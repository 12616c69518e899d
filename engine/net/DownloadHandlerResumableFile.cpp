#include "engine/net/DownloadHandlerResumableFile.h"

#include "engine/core/DirectoryLock.h"
#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "engine/net/WebRequest.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// What a committed file's data gets before it is named, as `durability`
// asks; the OS error of a failed flush, 0 otherwise.
int FlushForCommit(int fd, Durability durability) {
    switch (durability) {
    case Durability::Cached:
        return 0;
    case Durability::WritebackStarted:
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); // advice: the caller's flush finds any failure
        return 0;
    case Durability::DataFlushed:
    case Durability::Flushed:
        return ::fdatasync(fd) != 0 ? errno : 0;
    }
    return 0;
}

// The first byte of a "bytes <first>-<last>/<total>" Content-Range; none when it is another form.
bool RangeStart(const std::string& contentRange, uint64_t& first) {
    unsigned long long start = 0, last = 0;
    char unit[8] = {};
    if (std::sscanf(contentRange.c_str(), "%7s %llu-%llu", unit, &start, &last) != 3) return false;
    if (std::strcmp(unit, "bytes") != 0 || last < start) return false;
    first = start;
    return true;
}

} // namespace

DownloadHandlerResumableFile::DownloadHandlerResumableFile(std::string partPath, uint64_t resumeFrom)
    : m_partPath(std::move(partPath)), m_resumeFrom(resumeFrom) {}

DownloadHandlerResumableFile::~DownloadHandlerResumableFile() { Close(); }

void DownloadHandlerResumableFile::Close() {
    WritePending(); // what came stays for a later request to continue
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool DownloadHandlerResumableFile::OnBegin() {
    const int64_t status = answerStatus();
    uint64_t first = 0;
    if (status == 206 && m_resumeFrom > 0 && RangeStart(AnswerHeader("Content-Range"), first) && first == m_resumeFrom) {
        m_mode = Mode::Append;
    } else if (status == 200) {
        m_mode = Mode::Replace;
    } else {
        m_mode = Mode::Discard;
        m_rangeUnusable = m_resumeFrom > 0 && (status == 206 || status == 416);
    }
    // The file is opened with the first write: a small body is gathered
    // whole and written where the request ends, so creating the file (which
    // waits for the directory and the file system's journal) holds up no
    // other transfer.
    return true;
}

bool DownloadHandlerResumableFile::OpenFile() {
    m_opened = true;
    const std::string dir = Path::GetDirectoryName(m_partPath);
    try {
        if (!dir.empty()) Directory::CreateDirectory(dir);
    } catch (const IOError& e) {
        Fail(e.what(), e.code());
        return false;
    }
    // Whatever else another process planted at the partial path (a symbolic
    // link, a second hard link to some other file, a FIFO) is removed, never
    // written through; one planted between that and the open makes the open
    // fail (O_NOFOLLOW) rather than block (O_NONBLOCK) or write elsewhere.
    struct stat st {};
    if (::lstat(m_partPath.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || st.st_nlink > 1)) {
        if (S_ISDIR(st.st_mode) || ::unlink(m_partPath.c_str()) != 0) {
            const int code = S_ISDIR(st.st_mode) ? EISDIR : errno;
            Fail("cannot write \"" + m_partPath + "\": it is not a plain file and cannot be removed (" + std::strerror(code) + ")",
                 code);
            return false;
        }
    }
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (m_mode == Mode::Append ? O_APPEND : O_TRUNC);
    {
        auto held = DirectoryLock::Hold(dir);
        m_fd = ::open(m_partPath.c_str(), flags, 0644);
    }
    if (m_fd < 0) {
        const int code = errno;
        Fail("cannot write \"" + m_partPath + "\": " + std::strerror(code), code);
        return false;
    }
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1) {
        ::close(m_fd);
        m_fd = -1;
        Fail("cannot write \"" + m_partPath + "\": it is not a plain file", EEXIST);
        return false;
    }
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
    return true;
}

bool DownloadHandlerResumableFile::OnReceive(const uint8_t* data, size_t size) {
    if (m_mode == Mode::Discard) return true;
    if (m_pending.size() + size > kWriteBytes && !WritePending()) return false;
    if (size >= kWriteBytes) return WriteOut(data, size);
    if (m_pending.capacity() == 0) {
        // A small body is written once, whole; a large one in kWriteBytes writes.
        const std::string length = AnswerHeader("Content-Length");
        const unsigned long long expected = length.empty() ? kWriteBytes : std::strtoull(length.c_str(), nullptr, 10);
        m_pending.reserve(static_cast<size_t>(std::clamp<unsigned long long>(expected, size, kWriteBytes)));
    }
    m_pending.insert(m_pending.end(), data, data + size);
    return true;
}

bool DownloadHandlerResumableFile::WritePending() {
    if (m_pending.empty()) return true;
    const bool written = WriteOut(m_pending.data(), m_pending.size());
    m_pending.clear();
    return written;
}

bool DownloadHandlerResumableFile::WriteOut(const uint8_t* data, size_t size) {
    if (!m_opened && !OpenFile()) return false;
    if (m_fd < 0) return false; // a write failed before
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(m_fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int code = errno;
            Fail("cannot write \"" + m_partPath + "\": " + std::strerror(code), code);
            m_pending.clear();
            ::close(m_fd);
            m_fd = -1;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    m_written += size;
    if (!m_commitPath.empty() && m_written - m_writebackFrom >= kWritebackBytes) {
        // Starts writing what came to the disk now, while the rest arrives, so
        // the flush before the commit finds little left to do. (Advice only: a
        // failure here is found by that flush.)
        const uint64_t base = m_mode == Mode::Append ? m_resumeFrom : 0;
        ::sync_file_range(m_fd, static_cast<off64_t>(base + m_writebackFrom),
                          static_cast<off64_t>(m_written - m_writebackFrom), SYNC_FILE_RANGE_WRITE);
        m_writebackFrom = m_written;
    }
    return true;
}

void DownloadHandlerResumableFile::CommitTo(std::string path, Accept accept, Durability durability) {
    m_commitPath = std::move(path);
    m_accept = std::move(accept);
    m_commitDurability = durability;
}

std::optional<bool> DownloadHandlerResumableFile::CommitGathered() {
    // An unprivileged process names the unnamed file through its /proc link.
    static const bool procLinks = ::access("/proc/self/fd", F_OK) == 0;
    if (!procLinks) return std::nullopt;
    const std::string dir = Path::GetDirectoryName(m_commitPath);
    const int fd = File::CreateUnnamed(dir.empty() ? "." : dir);
    if (fd < 0) return std::nullopt;
    m_opened = true;
    size_t done = 0;
    int code = 0;
    while (done < m_pending.size() && code == 0) {
        const ssize_t n = ::write(fd, m_pending.data() + done, m_pending.size() - done);
        if (n >= 0) done += static_cast<size_t>(n);
        else if (errno != EINTR) code = errno;
    }
    if (code != 0) {
        m_pending.clear();
        ::close(fd);
        Fail("cannot write \"" + m_partPath + "\": " + std::strerror(code), code);
        return false;
    }
    m_contentFd = fd;
    const bool accepted = Accepted();
    m_contentFd = -1;
    if (accepted)
        if (const int flushed = FlushForCommit(fd, m_commitDurability); flushed != 0) code = flushed;
    if (accepted && code == 0) code = File::NameUnnamed(fd, m_commitPath);
    // What came stays in the partial file when the check or the path refuses
    // it, as a body that streamed there would. (A file without a name can be
    // named only once: after a failed attempt it is written out again.)
    if (!accepted) File::NameUnnamed(fd, m_partPath);
    if (::close(fd) != 0 && accepted && code == 0) code = errno;
    if (accepted && code != 0) {
        m_opened = false;
        if (!WritePending()) return false;
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    m_pending.clear();
    m_written = done;
    if (!accepted) return true;
    // A partial file that came after the request was made is replaced by the
    // whole file, as when the body went there and was renamed.
    if (code == 0 && ::access(m_partPath.c_str(), F_OK) == 0) {
        auto held = DirectoryLock::Hold(dir);
        ::unlink(m_partPath.c_str());
    }
    if (code == 0 && m_commitDurability == Durability::Flushed) {
        try {
            Directory::Sync(dir.empty() ? "." : dir);
        } catch (const IOError& e) {
            code = e.code() != 0 ? e.code() : EIO;
        }
    }
    m_commitResult = code;
    return true;
}

bool DownloadHandlerResumableFile::OnComplete(bool keep) {
    if (m_mode != Mode::Append && m_mode != Mode::Replace) return true;
    // (Not for a request that continued a partial file: the whole file that
    // came instead replaces that file, and is renamed from there.)
    if (keep && !m_opened && m_mode == Mode::Replace && m_resumeFrom == 0 && !m_commitPath.empty() && m_accept) {
        if (auto result = CommitGathered()) return *result;
    }
    if (!WritePending()) return !keep;
    // A kept body that was empty still makes its (empty) file.
    if (keep && !m_opened && !OpenFile()) return false;
    if (m_fd < 0) return !keep;
    const int fd = m_fd;
    m_fd = -1;
    const bool commit = keep && !m_commitPath.empty() && m_accept && Accepted();
    int flushCode = 0;
    if (commit) flushCode = FlushForCommit(fd, m_commitDurability);
    if (::close(fd) != 0 && keep) {
        const int code = errno;
        Fail("cannot write \"" + m_partPath + "\": " + std::strerror(code), code);
        return false;
    }
    if (!commit) return true;
    if (flushCode == 0) {
        auto held = DirectoryLock::Hold(Path::GetDirectoryName(m_commitPath));
        if (::rename(m_partPath.c_str(), m_commitPath.c_str()) != 0) flushCode = errno;
    }
    if (flushCode == 0 && m_commitDurability == Durability::Flushed) {
        try {
            const std::string dir = Path::GetDirectoryName(m_commitPath);
            Directory::Sync(dir.empty() ? "." : dir);
        } catch (const IOError& e) {
            flushCode = e.code() != 0 ? e.code() : EIO;
        }
    }
    m_commitResult = flushCode;
    return true;
}

bool DownloadHandlerResumableFile::Accepted() {
    if (!m_accepted) m_accepted = m_accept(*this);
    return *m_accepted;
}

bool DownloadHandlerResumableFile::KeepsBodyOf(WebRequestResult result) const {
    return result == WebRequestResult::Success && m_mode != Mode::Discard;
}

} // namespace engine
