#pragma once
// Streams the response body into a file as it arrives, so a large download
// never sits in memory. The bytes go to a temporary sibling that is renamed
// onto the path only when the request succeeds: a failed, aborted or HTTP
// error answer leaves the path as it was. Missing directories are created.
// A failed write ends the request as a data-processing error with the OS
// error code in ioErrorCode().
#include "engine/net/DownloadHandler.h"

#include <string>

namespace engine {

class DownloadHandlerFile final : public DownloadHandler {
public:
    explicit DownloadHandlerFile(std::string path);
    ~DownloadHandlerFile() override;
    DownloadHandlerFile(const DownloadHandlerFile&) = delete;
    DownloadHandlerFile& operator=(const DownloadHandlerFile&) = delete;

    const std::string& path() const { return m_path; }

protected:
    bool OnBegin() override;
    bool OnReceive(const uint8_t* data, size_t size) override;
    bool OnComplete(bool keep) override;
    bool KeepsBodyOf(WebRequestResult result) const override;

private:
    void Discard();

    std::string m_path;
    std::string m_tempPath;
    int m_fd = -1;
};

} // namespace engine
