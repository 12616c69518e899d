/*
 * Carries the handler's steps over to a staged file: OnBegin creates it, OnReceive writes to it,
 * and OnComplete seals it, then publishes it or leaves it for CommitBody. Each of these steps
 * catches IOError and turns it into a return value. Once writing, sealing or publishing has
 * failed, the staged file is discarded.
 */
#include "engine/net/DownloadHandlerFile.h"

#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "engine/net/WebRequest.h"

#include <cerrno>

namespace engine {

DownloadHandlerFile::DownloadHandlerFile(std::string path, Commit commit) : m_path(std::move(path)), m_commit(commit) {}

DownloadHandlerFile::~DownloadHandlerFile() { Discard(); }

bool DownloadHandlerFile::OnBegin() {
    try {
        const std::string dir = Path::GetDirectoryName(m_path);
        // A bare file name has no directory part, so nothing needs creating.
        if (!dir.empty()) Directory::CreateDirectory(dir);
        m_body = StagedFile::Create(m_path, ".download-");
    } catch (const IOError& e) {
        Fail(e.what(), e.code());
        return false;
    }
    return true;
}

bool DownloadHandlerFile::OnReceive(const uint8_t* data, size_t size) {
    try {
        m_body.Write(data, size);
    } catch (const IOError& e) {
        Fail(e.what(), e.code());
        Discard();
        return false;
    }
    return true;
}

bool DownloadHandlerFile::OnComplete(bool keep) {
    if (!keep) {
        Discard();
        return true;
    }
    try {
        // Flushed before it can be renamed into place: a crash never leaves the
        // path naming a file whose data is not on the disk.
        m_body.Seal(Durability::DataFlushed);
        if (m_commit == Commit::OnRequest) return true; // the caller checks the body first
        m_body.Publish();
    } catch (const IOError& e) {
        Fail(e.what(), e.code());
        Discard();
        return false;
    }
    return true;
}

int DownloadHandlerFile::CommitBody() {
    if (m_body.tempPath().empty()) return ENOENT;
    try {
        m_body.Publish();
    } catch (const IOError& e) {
        Discard();
        // A code of 0 becomes EIO, since 0 would read as success.
        return e.code() != 0 ? e.code() : EIO;
    }
    return 0;
}

// Narrower than the base rule: a kept error page would replace the file at the path.
bool DownloadHandlerFile::KeepsBodyOf(WebRequestResult result) const { return result == WebRequestResult::Success; }

void DownloadHandlerFile::Discard() { m_body.Discard(); }

} // namespace engine
