#include "framework/verupdate/FileDownloader.h"

#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "engine/core/FileHash.h"
#include "engine/net/DownloadHandlerResumableFile.h"
#include "framework/verupdate/ResFileCheck.h"

#include <cerrno>
#include <zlib.h>

namespace vela {

namespace {

// The CRC-32 of the whole file that an attempt's body completes: the body's
// alone, or the partial file's first `resumeFrom` bytes combined with the
// appended body; -1 when the partial file cannot be read, or holds more or
// less than those bytes and the body (it changed after its size was taken).
int64_t WholeCrc32(const engine::DownloadHandlerResumableFile& file, uint64_t resumeFrom, uint32_t bodyCrc32) {
    if (!file.appended()) return bodyCrc32;
    try {
        if (static_cast<uint64_t>(engine::File::Length(file.partPath())) != resumeFrom + file.receivedBytes()) return -1;
    } catch (const engine::IOError&) {
        return -1;
    }
    const auto partCrc32 = engine::Crc32OfFileStart(file.partPath(), resumeFrom);
    if (!partCrc32) return -1;
    return static_cast<int64_t>(::crc32_combine(*partCrc32, bodyCrc32, static_cast<z_off_t>(file.receivedBytes())));
}

} // namespace

FileDownloader::FileDownloader(std::string url, std::string savePath, int64_t crc32, int32_t maxRetryTimes)
    : FileFetcher(std::move(url), crc32, maxRetryTimes), m_SavePath(std::move(savePath)) {}

void FileDownloader::Download(OnDownloaded onSuccess, OnDownloadFailure onFailure) {
    m_OnSuccess = std::move(onSuccess);
    m_OnFailure = std::move(onFailure);
    StartFetch();
}

std::unique_ptr<engine::DownloadHandler> FileDownloader::CreateDownloadHandler() {
    const std::string part = PartialPathOf(m_SavePath);
    m_ResumeFrom = 0;
    const uint64_t partSize = m_ExpectedSize > 0 ? PartialSize() : 0;
    if (partSize > 0) {
        // What is on disk is checked with the whole file at the end, where the
        // request ends (its size and CRC-32 are read there, off the main
        // thread); a part that is too long is no start.
        if (partSize < static_cast<uint64_t>(m_ExpectedSize)) {
            m_ResumeFrom = partSize;
        } else {
            DropPartial();
        }
    }
    // The body is moved onto the save path only after the whole file's CRC-32 has been checked.
    return std::make_unique<engine::DownloadHandlerResumableFile>(part, m_ResumeFrom);
}

uint64_t FileDownloader::PartialSize() {
    const std::string part = PartialPathOf(m_SavePath);
    const auto listed = std::move(m_ListedPartials); // for the first attempt only
    if (listed) {
        if (auto size = listed->SizeOf(part)) return *size;
    }
    const auto length = engine::File::PlainFileLength(part);
    return length && *length > 0 ? static_cast<uint64_t>(*length) : 0;
}

void FileDownloader::PrepareAttempt(engine::WebRequest& request, const std::shared_ptr<const unsigned long>& bodyCrc32) {
    // The same check as the fetch makes on the main thread, where the handler
    // completes: only a file that passes it is flushed and renamed into place.
    // (By value: the handler may complete while this downloader goes away.)
    // The whole file's CRC-32 is kept for the main thread's check (it reads it
    // once the request is done).
    auto& file = static_cast<engine::DownloadHandlerResumableFile&>(*request.downloadHandler());
    m_WholeCrc32 = std::make_shared<int64_t>(-1);
    m_ContentProblem = std::make_shared<std::string>();
    file.CommitTo(m_SavePath, [bodyCrc32, whole = m_WholeCrc32, problem = m_ContentProblem, content = m_ExpectedContent,
                               resumeFrom = m_ResumeFrom, expected = expectedCrc32()](
                                  const engine::DownloadHandlerResumableFile& f) {
        if (content) {
            // One read of the whole file (a resumed part and the new bytes) for its size, CRC-32 and MD5.
            const auto hashes = f.contentFd() >= 0 ? engine::HashDescriptor(f.contentFd(), content->size())
                                                   : engine::HashFile(f.partPath(), content->size());
            *whole = hashes ? static_cast<int64_t>(hashes->crc32) : -1;
            if (auto why = ResFileCheck::ContentProblem(hashes, *content)) {
                *problem = *why;
                return false;
            }
            return true;
        }
        *whole = WholeCrc32(f, resumeFrom, static_cast<uint32_t>(*bodyCrc32));
        return expected <= 0 || *whole == expected;
    }, m_FlushedBeforeRename ? engine::Durability::DataFlushed : engine::Durability::WritebackStarted);
    if (m_ResumeFrom == 0) return;
    request.SetRequestHeader("Range", "bytes=" + std::to_string(m_ResumeFrom) + "-");
    engine::Debug::Log("Resuming the download of " + url() + " from byte " + std::to_string(m_ResumeFrom));
}

int64_t FileDownloader::WholeFileCrc32(engine::WebRequest& request, uint32_t bodyCrc32) {
    // Computed where the handler completed, for a body that was kept.
    auto& file = static_cast<engine::DownloadHandlerResumableFile&>(*request.downloadHandler());
    if (!file.appended()) return bodyCrc32;
    return m_WholeCrc32 ? *m_WholeCrc32 : -1;
}

uint64_t FileDownloader::AttemptStartByte(engine::WebRequest& request) const {
    auto& file = static_cast<engine::DownloadHandlerResumableFile&>(*request.downloadHandler());
    return file.appended() ? m_ResumeFrom : 0;
}

std::optional<std::string> FileDownloader::BodyProblem(engine::WebRequest&) {
    if (!m_ContentProblem || m_ContentProblem->empty()) return std::nullopt;
    return "the file is not the one its name gives: " + *m_ContentProblem;
}

bool FileDownloader::DropResumeAndRestart(engine::WebRequest& request) {
    auto& file = static_cast<engine::DownloadHandlerResumableFile&>(*request.downloadHandler());
    if (!file.rangeUnusable()) return false;
    // Once the part is gone, the restarted attempt finds nothing to resume and sends no Range
    // header.
    DropPartial();
    return true;
}

void FileDownloader::DropPartial() {
    m_ResumeFrom = 0;
    try {
        engine::File::Delete(PartialPathOf(m_SavePath));
    } catch (const engine::IOError&) {
        engine::Debug::LogWarning("The partial file cannot be removed: " + PartialPathOf(m_SavePath));
    }
}

void FileDownloader::OnFetchSucceeded(engine::WebRequest& request) {
    // The handler has renamed the checked file (flushed first unless the caller flushes it).
    auto& file = static_cast<engine::DownloadHandlerResumableFile&>(*request.downloadHandler());
    if (const int result = file.commitResult(); result != 0) {
        const int code = result > 0 ? result : EIO;
        DropPartial();
        ReportDownloadFailure(DownloadFileErrorType::IOError, code);
        return;
    }
    m_ResumeFrom = 0;
    OnDownloaded callback = m_OnSuccess; // a copy: the callback may drop this downloader
    if (callback) callback();
}

void FileDownloader::OnStoreFailed(engine::WebRequest&, int ioErrorCode) {
    // The part is not dropped here, so a later download can continue from what was written.
    ReportDownloadFailure(DownloadFileErrorType::IOError, ioErrorCode);
}

void FileDownloader::OnBodyRejected(engine::DownloadHandler&) {
    // A whole file that fails its check is no start for another attempt.
    DropPartial();
}

void FileDownloader::ReportFailure(FetchFileErrorType type, int64_t code) {
    ReportDownloadFailure(ToDownloadFileErrorType(type), code);
}

void FileDownloader::ReportDownloadFailure(DownloadFileErrorType type, int64_t code) {
    OnDownloadFailure callback = m_OnFailure;
    if (callback) callback(type, code);
}

} // namespace vela
