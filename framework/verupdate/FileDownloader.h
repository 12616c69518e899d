#pragma once
// FileDownloader fetches one file (see FileFetcher: checks, retries, one
// callback from the frame task) and stores it at a save path. The body streams
// into a partial file beside the save path (PartialPathOf) while its CRC-32 is
// computed, and is moved onto the save path only after the check of the whole
// file passed and its data is flushed to the disk (both where the request's
// handler completes: off the main thread with libcurl), so a file that failed
// its check never reaches the save path, the save path never names data that
// a crash can lose, and a large file never sits in memory. Flushing the save
// directory after the rename is the caller's, once for many files. A caller
// that flushes many downloaded files together (SetFlushedBeforeRename(false))
// gets the file renamed with its writeback started; it must flush it before
// anything names it. A directory or file that cannot be written ends the
// download with IOError and the operating system's error code.
//
// Resuming: with the expected size known (SetExpectedSize), a partial file
// that an earlier attempt, run or process left (a broken link, a stall, a
// kill) is continued with an HTTP range request; the CRC-32 is that of the
// whole file, old part and new bytes together. A server that answers with the
// whole file instead is fine; one that refuses the range, or a part that fails
// the check, loses the part and the file is fetched whole.
//
//   auto downloader = std::make_shared<vela::FileDownloader>(url, savePath, crc32, 0);
//   downloader->Download([] { ... },
//                        [](vela::DownloadFileErrorType type, int64_t code) { ... });
#include "framework/verupdate/DownloadFileErrorType.h"
#include "framework/verupdate/FileFetcher.h"
#include "framework/verupdate/PartialDownloads.h"
#include "framework/verupdate/VersionedRes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vela {

class FileDownloader : public FileFetcher {
public:
    using OnDownloaded = engine::Action<>;
    using OnDownloadFailure = engine::Action<DownloadFileErrorType, int64_t>;

    FileDownloader(std::string url, std::string savePath, int64_t crc32, int32_t maxRetryTimes);

    void Download(OnDownloaded onSuccess, OnDownloadFailure onFailure);

    const std::string& savePath() const { return m_SavePath; }
    // The file's size from its manifest; enables resuming a partial file (0: unknown).
    void SetExpectedSize(int64_t bytes) { m_ExpectedSize = bytes; }
    // The partial files of the save path's directory as listed before the
    // download: its first attempt looks its part up there instead of on the
    // disk (later attempts, which may follow a part of their own, ask the disk).
    void UsePartialDownloads(std::shared_ptr<const PartialDownloads> listed) { m_ListedPartials = std::move(listed); }
    // The name under which a partly received file waits beside its save path.
    static std::string PartialPathOf(const std::string& savePath) { return savePath + ".part"; }
    // The manifest entry the file must match (ResFileCheck::ContentProblem:
    // its size, CRC-32 and the MD5 of its versioned file name), checked by one
    // read of the whole file where the request's handler completes, before it
    // is renamed onto the save path. Without one only the CRC-32 is checked.
    void SetExpectedContent(const VersionedRes& entry) { m_ExpectedContent = std::make_shared<const VersionedRes>(entry); }
    // Whether the file's data is flushed to the disk before its rename onto the save path (default true).
    void SetFlushedBeforeRename(bool flushed) { m_FlushedBeforeRename = flushed; }

protected:
    std::unique_ptr<engine::DownloadHandler> CreateDownloadHandler() override;
    void PrepareAttempt(engine::WebRequest& request, const std::shared_ptr<const unsigned long>& bodyCrc32) override;
    int64_t WholeFileCrc32(engine::WebRequest& request, uint32_t bodyCrc32) override;
    bool DropResumeAndRestart(engine::WebRequest& request) override;
    std::optional<std::string> BodyProblem(engine::WebRequest& request) override;
    void OnFetchSucceeded(engine::WebRequest& request) override;
    void OnStoreFailed(engine::WebRequest& request, int ioErrorCode) override;
    void OnBodyRejected(engine::DownloadHandler& handler) override;
    void ReportFailure(FetchFileErrorType type, int64_t code) override;
    int64_t ExpectedFileBytes() const override { return m_ExpectedSize > 0 ? m_ExpectedSize : -1; }
    uint64_t AttemptStartByte(engine::WebRequest& request) const override;

private:
    void ReportDownloadFailure(DownloadFileErrorType type, int64_t code);

    void DropPartial();
    // The size of the partial file on disk (0: none).
    uint64_t PartialSize();

    std::string m_SavePath;
    int64_t m_ExpectedSize = 0;
    std::shared_ptr<const PartialDownloads> m_ListedPartials; // until the first attempt
    bool m_FlushedBeforeRename = true;
    // The partial file the current attempt continues: its size; and the whole
    // file's CRC-32, found where the attempt's handler completes.
    uint64_t m_ResumeFrom = 0;
    std::shared_ptr<int64_t> m_WholeCrc32;
    // Why the expected content refused the body, found with the CRC-32.
    std::shared_ptr<std::string> m_ContentProblem;
    std::shared_ptr<const VersionedRes> m_ExpectedContent;
    OnDownloaded m_OnSuccess;
    OnDownloadFailure m_OnFailure;
};

} // namespace vela
