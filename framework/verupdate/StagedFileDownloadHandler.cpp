/*
 * Carries one download through a temporary file: it is opened under a unique name when the body
 * begins, filled chunk by chunk, closed on completion and renamed by Commit. m_Fd and m_TempPath
 * hold the state between the calls: both are set while receiving, only the path after a kept
 * completion, and neither after Discard. Commit is meant to follow a kept completion, since it
 * moves the file without closing a descriptor.
 */
#include "framework/verupdate/StagedFileDownloadHandler.h"

#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "engine/net/WebRequest.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vela {

namespace {

std::atomic<uint64_t> g_TempCounter{0};

std::string WriteError(const std::string& path, int code) {
    return "cannot write \"" + path + "\": " + std::strerror(code);
}

} // namespace

StagedFileDownloadHandler::StagedFileDownloadHandler(std::string savePath) : m_SavePath(std::move(savePath)) {}

StagedFileDownloadHandler::~StagedFileDownloadHandler() { Discard(); }

bool StagedFileDownloadHandler::OnBegin() {
    const std::string dir = engine::Path::GetDirectoryName(m_SavePath);
    if (!dir.empty()) {
        try {
            engine::Directory::CreateDirectory(dir);
        } catch (const engine::IOError& e) {
            Fail(e.what(), e.code());
            return false;
        }
    }
    // Unique per transfer, so that two downloads of one path never share a file.
    std::string temp = m_SavePath + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(g_TempCounter++);
    // With pid 120 and counter 0, "a.bin" is written as "a.bin.part-120-0"; O_TRUNC empties a
    // leftover of that name from an earlier process with the same pid.
    m_Fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_Fd < 0) {
        int code = errno;
        Fail(WriteError(m_SavePath, code), code);
        return false;
    }
    // Set only once the open has succeeded, so Discard never unlinks a file this handler did not
    // open.
    m_TempPath = std::move(temp);
    return true;
}

bool StagedFileDownloadHandler::OnReceive(const uint8_t* data, size_t size) {
    size_t done = 0;
    // One write may take fewer bytes than asked: of 10 bytes, 6 may go first, and the next turn
    // writes 4 from data + 6.
    while (done < size) {
        ssize_t n = ::write(m_Fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            int code = errno;
            Fail(WriteError(m_SavePath, code), code);
            Discard();
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool StagedFileDownloadHandler::OnComplete(bool keep) {
    if (!keep) {
        Discard();
        return true;
    }
    int fd = m_Fd;
    // Given up before the close, so that the Discard after a failed close does not close the same
    // number again, which may by then belong to another file.
    m_Fd = -1;
    // A close can report a write error that was delayed until now, so the body counts as kept only
    // when it succeeds.
    if (fd >= 0 && ::close(fd) != 0) {
        int code = errno;
        Fail(WriteError(m_SavePath, code), code);
        Discard();
        return false;
    }
    return true;
}

bool StagedFileDownloadHandler::KeepsBodyOf(engine::WebRequestResult result) const {
    return result == engine::WebRequestResult::Success;
}

int StagedFileDownloadHandler::Commit() {
    if (m_TempPath.empty()) return ENOENT;
    try {
        engine::File::Move(m_TempPath, m_SavePath);
    } catch (const engine::IOError& e) {
        Discard();
        // An error without a code becomes EIO, because 0 would tell the caller that the move
        // succeeded.
        return e.code() != 0 ? e.code() : EIO;
    }
    m_TempPath.clear();
    return 0;
}

void StagedFileDownloadHandler::Discard() {
    if (m_Fd >= 0) {
        ::close(m_Fd);
        m_Fd = -1;
    }
    if (!m_TempPath.empty()) {
        ::unlink(m_TempPath.c_str());
        m_TempPath.clear();
    }
}

} // namespace vela
