#include "engine/net/DownloadHandlerFile.h"

#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "engine/net/WebRequest.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace engine {

namespace {

std::string WriteError(const std::string& what, const std::string& path, int code) {
    return what + " \"" + path + "\": " + std::strerror(code);
}

} // namespace

DownloadHandlerFile::DownloadHandlerFile(std::string path, Commit commit) : m_path(std::move(path)), m_commit(commit) {}

DownloadHandlerFile::~DownloadHandlerFile() { Discard(); }

bool DownloadHandlerFile::OnBegin() {
    const std::string dir = Path::GetDirectoryName(m_path);
    if (!dir.empty()) {
        try {
            Directory::CreateDirectory(dir);
        } catch (const IOError& e) {
            Fail(e.what(), e.code());
            return false;
        }
    }
    m_fd = File::CreateTempSibling(m_path, ".download-", m_tempPath);
    if (m_fd < 0) {
        int code = errno;
        Fail(WriteError("cannot write", m_path, code), code);
        m_tempPath.clear();
        return false;
    }
    return true;
}

bool DownloadHandlerFile::OnReceive(const uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(m_fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            int code = errno;
            Fail(WriteError("cannot write", m_path, code), code);
            Discard();
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool DownloadHandlerFile::OnComplete(bool keep) {
    if (!keep) {
        Discard();
        return true;
    }
    int fd = m_fd;
    m_fd = -1;
    // Flushed before it can be renamed into place: a crash never leaves the
    // path naming a file whose data is not on the disk.
    int code = ::fdatasync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && code == 0) code = errno;
    if (code != 0) {
        Fail(WriteError("cannot write", m_path, code), code);
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
        return false;
    }
    if (m_commit == Commit::OnRequest) return true; // the caller checks the body first
    if (::rename(m_tempPath.c_str(), m_path.c_str()) != 0) {
        int code = errno;
        Fail(WriteError("cannot write", m_path, code), code);
        ::unlink(m_tempPath.c_str());
        return false;
    }
    m_tempPath.clear();
    return true;
}

int DownloadHandlerFile::CommitBody() {
    if (m_tempPath.empty()) return ENOENT;
    if (::rename(m_tempPath.c_str(), m_path.c_str()) != 0) {
        int code = errno;
        Discard();
        return code;
    }
    m_tempPath.clear();
    return 0;
}

bool DownloadHandlerFile::KeepsBodyOf(WebRequestResult result) const { return result == WebRequestResult::Success; }

void DownloadHandlerFile::Discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

} // namespace engine
