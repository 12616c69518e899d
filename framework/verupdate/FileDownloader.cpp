#include "framework/verupdate/FileDownloader.h"

#include "engine/net/DownloadHandlerFile.h"

namespace vela {

FileDownloader::FileDownloader(std::string url, std::string savePath, int64_t crc32, int32_t maxRetryTimes)
    : FileFetcher(std::move(url), crc32, maxRetryTimes), m_SavePath(std::move(savePath)) {}

void FileDownloader::Download(OnDownloaded onSuccess, OnDownloadFailure onFailure) {
    m_OnSuccess = std::move(onSuccess);
    m_OnFailure = std::move(onFailure);
    StartFetch();
}

std::unique_ptr<engine::DownloadHandler> FileDownloader::CreateDownloadHandler() {
    // The body is moved onto the save path only after its CRC-32 has been checked.
    return std::make_unique<engine::DownloadHandlerFile>(m_SavePath, engine::DownloadHandlerFile::Commit::OnRequest);
}

void FileDownloader::OnFetchSucceeded(engine::WebRequest& request) {
    auto& file = static_cast<engine::DownloadHandlerFile&>(*request.downloadHandler());
    if (int code = file.CommitBody(); code != 0) {
        ReportDownloadFailure(DownloadFileErrorType::IOError, code);
        return;
    }
    OnDownloaded callback = m_OnSuccess; // a copy: the callback may drop this downloader
    if (callback) callback();
}

void FileDownloader::OnStoreFailed(engine::WebRequest&, int ioErrorCode) {
    ReportDownloadFailure(DownloadFileErrorType::IOError, ioErrorCode);
}

void FileDownloader::OnBodyRejected(engine::DownloadHandler& handler) {
    static_cast<engine::DownloadHandlerFile&>(handler).Discard();
}

void FileDownloader::ReportFailure(FetchFileErrorType type, int64_t code) {
    ReportDownloadFailure(ToDownloadFileErrorType(type), code);
}

void FileDownloader::ReportDownloadFailure(DownloadFileErrorType type, int64_t code) {
    OnDownloadFailure callback = m_OnFailure;
    if (callback) callback(type, code);
}

} // namespace vela
