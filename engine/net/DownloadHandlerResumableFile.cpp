#include "engine/net/DownloadHandlerResumableFile.h"

#include "engine/core/DirectoryLock.h"
#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "engine/core/StagedFile.h"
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
    m_file = FileDescriptor();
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
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | (m_mode == Mode::Append ? O_APPEND : O_TRUNC);
    try {
        auto held = DirectoryLock::Hold(dir);
        m_file = FileDescriptor::Open(m_partPath, flags);
    } catch (const IOError& e) {
        Fail(e.what(), e.code());
        return false;
    }
    if (::fstat(m_file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1) {
        m_file = FileDescriptor();
        Fail("cannot write \"" + m_partPath + "\": it is not a plain file", EEXIST);
        return false;
    }
    ::fcntl(m_file.get(), F_SETFL, ::fcntl(m_file.get(), F_GETFL) & ~O_NONBLOCK);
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
    if (!m_file.isOpen()) return false; // a write failed before
    try {
        m_file.WriteAll(data, size);
    } catch (const IOError& e) {
        Fail(e.what(), e.code());
        m_pending.clear();
        m_file = FileDescriptor();
        return false;
    }
    m_written += size;
    if (!m_commitPath.empty() && m_written - m_writebackFrom >= kWritebackBytes) {
        // Starts writing what came to the disk now, while the rest arrives, so
        // the flush before the commit finds little left to do. (Advice only: a
        // failure here is found by that flush.)
        const uint64_t base = m_mode == Mode::Append ? m_resumeFrom : 0;
        m_file.StartWriteback(base + m_writebackFrom, m_written - m_writebackFrom);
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
    FileDescriptor unnamed(File::CreateUnnamed(dir.empty() ? "." : dir), "cannot write \"" + m_partPath + "\"");
    if (!unnamed.isOpen()) return std::nullopt;
    m_opened = true;
    const size_t done = m_pending.size();
    try {
        unnamed.WriteAll(m_pending.data(), done);
    } catch (const IOError& e) {
        m_pending.clear();
        Fail(e.what(), e.code());
        return false;
    }
    int code = 0;
    m_contentFd = unnamed.get();
    const bool accepted = Accepted();
    m_contentFd = -1;
    if (accepted) {
        try {
            unnamed.Flush(m_commitDurability);
        } catch (const IOError& e) {
            code = e.code() != 0 ? e.code() : EIO;
        }
    }
    if (accepted && code == 0) code = File::NameUnnamed(unnamed.get(), m_commitPath);
    // What came stays in the partial file when the check or the path refuses
    // it, as a body that streamed there would. (A file without a name can be
    // named only once: after a failed attempt it is written out again.)
    if (!accepted) File::NameUnnamed(unnamed.get(), m_partPath);
    try {
        unnamed.Close();
    } catch (const IOError& e) {
        if (accepted && code == 0) code = e.code();
    }
    if (accepted && code != 0) {
        m_opened = false;
        if (!WritePending()) return false;
        m_file = FileDescriptor();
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
    if (!m_file.isOpen()) return !keep;
    FileDescriptor file = std::move(m_file);
    const bool commit = keep && !m_commitPath.empty() && m_accept && Accepted();
    int flushCode = 0;
    if (commit) {
        try {
            file.Flush(m_commitDurability);
        } catch (const IOError& e) {
            flushCode = e.code() != 0 ? e.code() : EIO;
        }
    }
    try {
        file.Close();
    } catch (const IOError& e) {
        if (keep) {
            Fail(e.what(), e.code());
            return false;
        }
    }
    if (!commit) return true;
    // The file is renamed, and with Flushed its directory flushed, only once its data is on the disk.
    if (flushCode == 0) flushCode = StagedFile::PublishByRename(m_partPath, m_commitPath, m_commitDurability);
    m_commitResult = flushCode;
    return true;
}

bool DownloadHandlerResumableFile::Accepted() {
    if (!m_accepted) m_accepted = m_accept(*this);
    return *m_accepted;
}

bool DownloadHandlerResumableFile::KeepsBodyOf(WebRequestResult result) const {
    // For an empty body this runs before OnBegin, with the mode still Undecided. That counts as
    // kept, so Complete goes on to call OnBegin, and a 200 still truncates the file.
    return result == WebRequestResult::Success && m_mode != Mode::Discard;
}

} // namespace engine
