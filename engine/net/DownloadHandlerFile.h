#pragma once
// Streams the response body into a file as it arrives, so a large download
// never sits in memory. The bytes go to a temporary sibling that is flushed to
// the disk and renamed onto the path when the request succeeds (or, with
// Commit::OnRequest, when the caller has checked the body and calls
// CommitBody): a failed, aborted or HTTP
// error answer leaves the path as it was, and a body never committed is
// removed with the handler. Missing directories are created. A failed write
// ends the request as a data-processing error with the OS error code in
// ioErrorCode().
#include "engine/core/StagedFile.h"
#include "engine/net/DownloadHandler.h"

#include <string>

namespace engine {

class DownloadHandlerFile final : public DownloadHandler {
public:
    enum class Commit { OnSuccess, OnRequest };

    explicit DownloadHandlerFile(std::string path, Commit commit = Commit::OnSuccess);
    ~DownloadHandlerFile() override;
    DownloadHandlerFile(const DownloadHandlerFile&) = delete;
    DownloadHandlerFile& operator=(const DownloadHandlerFile&) = delete;

    const std::string& path() const { return m_path; }
    // The kept body's temporary file (Commit::OnRequest); empty when there is none.
    const std::string& tempPath() const { return m_body.tempPath(); }

    // Commit::OnRequest: renames the kept body onto the path, replacing a file
    // there. Returns 0, or the OS error code (the temporary file is then removed).
    int CommitBody();
    // Throws the body away.
    void Discard();

protected:
    bool OnBegin() override;
    bool OnReceive(const uint8_t* data, size_t size) override;
    bool OnComplete(bool keep) override;
    bool KeepsBodyOf(WebRequestResult result) const override;

private:
    std::string m_path;
    Commit m_commit;
    StagedFile m_body;
};

} // namespace engine
