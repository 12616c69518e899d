#pragma once
// FileDownloader fetches one file (see FileFetcher: checks, retries, one
// callback from the frame task) and stores it at a save path. The body streams
// into a temporary file beside the save path while its CRC-32 is computed and
// is moved onto the save path only after the check passed, so a file that
// failed its check never reaches the save path and a large file never sits in
// memory. A directory or file that cannot be written ends the download with
// IOError and the operating system's error code.
//
//   auto downloader = std::make_shared<vela::FileDownloader>(url, savePath, crc32, 0);
//   downloader->Download([] { ... },
//                        [](vela::DownloadFileErrorType type, int64_t code) { ... });
#include "framework/verupdate/DownloadFileErrorType.h"
#include "framework/verupdate/FileFetcher.h"

#include <cstdint>
#include <string>

namespace vela {

class FileDownloader : public FileFetcher {
public:
    using OnDownloaded = engine::Action<>;
    using OnDownloadFailure = engine::Action<DownloadFileErrorType, int64_t>;

    FileDownloader(std::string url, std::string savePath, int64_t crc32, int32_t maxRetryTimes);

    void Download(OnDownloaded onSuccess, OnDownloadFailure onFailure);

    const std::string& savePath() const { return m_SavePath; }
    // The name under which a partly received file waits beside its save path.
    static std::string PartialPathOf(const std::string& savePath) { return savePath + ".part"; }

protected:
    std::unique_ptr<engine::DownloadHandler> CreateDownloadHandler() override;
    void OnFetchSucceeded(engine::WebRequest& request) override;
    void OnStoreFailed(engine::WebRequest& request, int ioErrorCode) override;
    void OnBodyRejected(engine::DownloadHandler& handler) override;
    void ReportFailure(FetchFileErrorType type, int64_t code) override;

private:
    void ReportDownloadFailure(DownloadFileErrorType type, int64_t code);

    std::string m_SavePath;
    OnDownloaded m_OnSuccess;
    OnDownloadFailure m_OnFailure;
};

} // namespace vela
