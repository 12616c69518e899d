#pragma once
// The transfer of one new file of a resource update into the cache: its patch
// or compressed copy when the plan names one (downloaded like any file,
// resumable, then rebuilt on a file worker by ResFrameApply), and the whole
// file otherwise or after any failure of that way (one log line says why).
// From the outside it is one download: one callback, on the main thread, with
// the whole file's outcome; Cancel reports Cancel at once.
//
//   auto transfer = std::make_shared<vela::ResItemTransfer>(entry, plan, makeDownloader, cacheDir);
//   transfer->Start([] { ... file at cache/<versioned name> ... },
//                   [](vela::DownloadFileErrorType type, int64_t code) { ... });
//
// A frame left whole in the cache by an earlier run (the frame's size) is
// rebuilt from without a new download; one that fails its checks is deleted
// with the rebuild's failure, so the next run does not try it again.
#include "framework/verupdate/FileDownloader.h"
#include "framework/verupdate/ResTransferPlan.h"
#include "framework/verupdate/VersionedRes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vela {

class ResItemTransfer : public std::enable_shared_from_this<ResItemTransfer> {
public:
    // Makes a configured downloader: of `name` on the resource server to
    // `savePath`, with its CRC-32 and size; `content` is the manifest entry a
    // whole file must match (null for a frame, which the rebuild checks).
    using MakeDownloader = std::function<std::shared_ptr<FileDownloader>(
        const std::string& name, const std::string& savePath, int64_t crc32, int64_t size, const VersionedRes* content)>;
    using OnDone = engine::Action<>;

    ResItemTransfer(VersionedRes entry, std::optional<ResTransferPlan> plan, MakeDownloader makeDownloader,
                    std::string cacheDir);
    ~ResItemTransfer();
    ResItemTransfer(const ResItemTransfer&) = delete;
    ResItemTransfer& operator=(const ResItemTransfer&) = delete;

    void Start(OnDone onSuccess, FileDownloader::OnDownloadFailure onFailure);
    void Cancel();

    // The bytes this transfer expects to receive: the frame's size while it
    // goes that way, the whole file's after a fallback (plus what the frame
    // brought).
    int64_t plannedBytes() const;
    // Body bytes received so far, over all its downloads.
    uint64_t progressBytes() const;
    // Why the reported failure happened (the whole file's downloader's words).
    const std::string& failureDetail() const;
    // Called once when the transfer turns to the whole file, with the change of plannedBytes().
    void SetOnFallback(std::function<void(int64_t)> onFallback) { m_OnFallback = std::move(onFallback); }
    // Whether the file was rebuilt from a frame rather than downloaded whole.
    bool rebuilt() const { return m_Rebuilt; }
    // Whether the rebuild runs now (on a file worker): no bytes come meanwhile.
    bool rebuilding() const { return m_Rebuilding; }

private:
    void DownloadFrame();
    void Rebuild();
    void FallBack(const std::string& why);
    void DownloadWhole();
    void EndDownloader();
    std::string FramePath() const;

    VersionedRes m_Entry;
    std::optional<ResTransferPlan> m_Plan;
    MakeDownloader m_MakeDownloader;
    std::string m_CacheDir;
    std::shared_ptr<FileDownloader> m_Downloader;
    uint64_t m_EndedBytes = 0; // of downloads that ended
    bool m_WholeFile = false;
    bool m_Ended = false;
    bool m_Rebuilding = false;
    bool m_Rebuilt = false;
    std::string m_FailureDetail;
    std::function<void(int64_t)> m_OnFallback;
    OnDone m_OnSuccess;
    FileDownloader::OnDownloadFailure m_OnFailure;
};

} // namespace vela
