#include "framework/verupdate/ResUpdater.h"

#include "engine/core/Debug.h"
#include "engine/core/FlushGroup.h"
#include "engine/core/Format.h"
#include "engine/core/Time.h"
#include "engine/net/StallWatch.h"
#include "framework/core/Config.h"
#include "framework/verupdate/VerUpdatePathUtility.h"
#include "framework/verupdate/detail/ResUpdaterFiles.h"

#include <algorithm>
#include <array>
#include <cstring>

// The download phase: at most kDownloadParallelLimit downloads in flight into
// the temporary cache, each completion starting the next, until all are done,
// one fails, or the stall rule ends the phase; and the flush passes that make
// completed downloads durable before the journal names them.

namespace vela {

using detail::CachePath;
using detail::Clamp32;

namespace {

const char* BoolText(bool value) { return value ? "True" : "False"; }

} // namespace

engine::FrameTask ResUpdater::DoDownloadList() {
    m_DownloadTotalSize = 0;
    m_DownloadStartedIndex = 0;
    m_DownloadCompeletedCount = 0;
    m_DownloadCompeletedSize = 0;
    m_DownloadItemErrorType = DownloadFileErrorType::None;
    m_DownloadItemErrorCode = 0;
    m_LastDownloadItemOKTime = 0;
    m_EndedDownloadsBytes = 0;
    m_DownloadShownSize = 0;
    m_LastDownloadProgressBytes = 0;
    m_DownloadStallBytes = 0;
    m_DownloadItemErrorName.clear();
    m_DownloadItemErrorDetail.clear();
    m_NeedDowloadItemList.clear();
    m_FileDownloaderDict.clear();
    m_PartialDownloads = PartialDownloads::List(Config::tempCacheResDir());
    m_DownloadJournal = std::make_unique<WorkListJournal>(
        WorkListJournal::PathFor(VerUpdatePathUtility::downloadListTxtPath()));
    for (const auto& [key, item] : *m_NewDownloadListTxt.GetDict()) {
        if (item->completed()) continue;
        m_NeedDowloadItemList.push_back(item);
        m_DownloadTotalSize += PlannedTransferBytes(key);
    }
    const int32_t needed = static_cast<int32_t>(m_NeedDowloadItemList.size());
    engine::Debug::Log("dowloadItemList.Count: " + std::to_string(needed));
    if (m_StateDisplayer) m_StateDisplayer->RefreshResUpdateDownloadFilesProgress(needed, 0, Clamp32(m_DownloadTotalSize), 0);
    for (int32_t i = 0; i < std::min(needed, kDownloadParallelLimit); ++i) DowloadAndThenDoNext();

    // The three conditions as the last check found them. The stall rule: no
    // byte for the wait's window, or, over a window three times as long, less
    // than the minimum rate of all downloads together (a trickle ends the
    // phase like a stop does; the tail of the phase is held only to the bytes
    // it still needs).
    auto check = std::make_shared<std::array<bool, 3>>();
    auto stall = std::make_shared<engine::StallWatch>(m_DownloadWaitTimeout, m_MinDownloadBytesPerSecond);
    auto stillToCome = [this](uint64_t bytes) {
        return static_cast<uint64_t>(std::max<int64_t>(m_DownloadTotalSize - static_cast<int64_t>(bytes), 0));
    };
    stall->Start(engine::Time::time(), 0, stillToCome(0));
    engine::WaitUntil downloadsEnded{[this, check, needed, stall, stillToCome] {
        FlushCompletedDownloads(); // once a frame: a pass whose wait is over starts
        auto& [hasItemError, waitTimeout, complete] = *check;
        const double now = engine::Time::time();
        const uint64_t bytes = DownloadProgressBytes();
        if (bytes != m_LastDownloadProgressBytes) {
            m_LastDownloadProgressBytes = bytes;
            RefreshDownloadProgress(); // the bytes of files still arriving show too
        }
        // A file being rebuilt from its patch on a file worker is work going on, not a stall.
        if (std::any_of(m_FileDownloaderDict.begin(), m_FileDownloaderDict.end(),
                        [](const auto& transfer) { return transfer.second->rebuilding(); }))
            stall->Start(now, bytes, stillToCome(bytes));
        hasItemError = m_DownloadItemErrorType != DownloadFileErrorType::None;
        const engine::StallWatch::Verdict verdict = stall->Check(now, bytes, stillToCome(bytes));
        waitTimeout = verdict != engine::StallWatch::Verdict::Moving;
        if (waitTimeout) m_DownloadStallBytes = verdict == engine::StallWatch::Verdict::Stopped ? 0 : stall->windowBytes();
        complete = m_DownloadCompeletedCount >= needed;
        return hasItemError || waitTimeout || complete;
    }};
    co_await downloadsEnded;
    const auto [hasItemError, waitTimeout, complete] = *check;
    engine::Debug::Log(engine::Format("hasItemError: {0}, waitTimeout: {1}, complete:{2}", BoolText(hasItemError),
                                      BoolText(waitTimeout), BoolText(complete)));
    if (!complete) {
        // What the transfers still running last met (a retry after no answer), for the failure's reason.
        m_DownloadStallDetail.clear();
        for (const auto& [name, downloader] : m_FileDownloaderDict)
            if (!downloader->failureDetail().empty()) {
                m_DownloadStallDetail = downloader->failureDetail();
                break;
            }
        auto inFlight = m_FileDownloaderDict; // Cancel reports at once; walk a snapshot
        for (auto& [name, downloader] : inFlight) downloader->Cancel();
        m_FileDownloaderDict.clear();
    }
    // The list keeps what was downloaded, also when the phase failed; the
    // downloaded files are durable before it.
    FlushCompletedDownloads(true);
    if (m_DownloadFlushRunning) {
        engine::WaitUntil flushed{[this] {
            FlushCompletedDownloads(true);
            return !m_DownloadFlushRunning && m_DownloadsToFlush.empty();
        }};
        co_await flushed;
    }
    m_DownloadJournal->Close();
    if (needed > 0) {
        co_await SaveWorkList(m_NewDownloadListTxt, VerUpdatePathUtility::downloadListTxtPath(), Config::tempCacheResDir());
        if (m_WorkListWriteFailed && complete) {
            m_DownloadItemErrorType = DownloadFileErrorType::IOError;
            m_DownloadItemErrorCode = m_WorkListWriteCode;
        }
    }
}

std::string ResUpdater::DownloadFailureReason() const {
    if (m_DownloadItemErrorType != DownloadFileErrorType::None)
        return engine::Format("{0} {1} for {2}", DownloadFileErrorTypeName(m_DownloadItemErrorType), m_DownloadItemErrorCode,
                              m_DownloadItemErrorName) +
               (m_DownloadItemErrorDetail.empty() ? std::string() : ": " + m_DownloadItemErrorDetail);
    return (m_DownloadStallBytes == 0
                ? engine::Format("no data came for {0} seconds", m_DownloadWaitTimeout)
                : engine::Format("the downloads trickled: {0} bytes came in the last {1} seconds, less than {2} "
                                 "bytes a second",
                                 m_DownloadStallBytes, m_DownloadWaitTimeout * engine::TransferRateWatch::kWindowsPerRateWindow,
                                 m_MinDownloadBytesPerSecond)) +
           (m_DownloadStallDetail.empty() ? std::string() : " (the last attempt: " + m_DownloadStallDetail + ")");
}
void ResUpdater::RefreshDownloadProgress() {
    // Completed files count whole; files in flight with what has come of them
    // (at most their size: a retried attempt counts its bytes again). The
    // figure never goes back.
    int64_t shown = m_DownloadCompeletedSize;
    for (const auto& [name, downloader] : m_FileDownloaderDict)
        shown += std::min<int64_t>(static_cast<int64_t>(downloader->progressBytes()), downloader->plannedBytes());
    m_DownloadShownSize = std::max(m_DownloadShownSize, std::min(shown, m_DownloadTotalSize));
    if (m_StateDisplayer) {
        m_StateDisplayer->RefreshResUpdateDownloadFilesProgress(static_cast<int32_t>(m_NeedDowloadItemList.size()),
                                                                m_DownloadCompeletedCount, Clamp32(m_DownloadTotalSize),
                                                                Clamp32(m_DownloadShownSize));
    }
}

uint64_t ResUpdater::DownloadProgressBytes() const {
    uint64_t bytes = m_EndedDownloadsBytes;
    for (const auto& [name, downloader] : m_FileDownloaderDict) bytes += downloader->progressBytes();
    return bytes;
}

void ResUpdater::DowloadAndThenDoNext() {
    std::shared_ptr<DowloadItem> item = m_NeedDowloadItemList[static_cast<size_t>(m_DownloadStartedIndex)];
    item->MarkAsDownloading();
    ++m_DownloadStartedIndex;
    const std::string name = item->versionedFileName();
    const std::string url = VerUpdatePathUtility::GetResDownloadURL(name);
    // Every download of the item, the whole file's or its patch's (or
    // compressed copy's), is one of these; the transfer logs each.
    auto makeDownloader = [this](const std::string& fileName, const std::string& savePath, int64_t crc32, int64_t size,
                                 const VersionedRes* content) {
        auto downloader = std::make_shared<FileDownloader>(VerUpdatePathUtility::GetResDownloadURL(fileName), savePath,
                                                           crc32, kDownloadMaxRetryTimes);
        downloader->SetAttemptLimits(m_AttemptLimits);
        // A server that goes away is tried again, with pauses, while the phase's
        // stall rule lets it be.
        downloader->SetRetryWindow(m_DownloadWaitTimeout);
        downloader->SetExpectedSize(size);
        if (content) downloader->SetExpectedContent(*content); // bound to the signed manifest by its MD5
        downloader->UsePartialDownloads(m_PartialDownloads);
        downloader->SetMaxBodyBytes(size);         // a body longer than its entry stops at once
        downloader->SetFlushedBeforeRename(false); // flushed in groups, before the journal names it
        return downloader;
    };
    auto plan = m_TransferPlans.find(name);
    auto downloader = std::make_shared<ResItemTransfer>(
        *NewEntry(name), plan == m_TransferPlans.end() ? std::nullopt : std::optional<ResTransferPlan>(plan->second),
        std::move(makeDownloader), Config::tempCacheResDir());
    m_FileDownloaderDict[name] = downloader;
    std::weak_ptr<char> alive = m_Alive;
    // A patch that fails turns into the whole file: the bytes to come change with it.
    downloader->SetOnFallback([this, alive](int64_t bytes) {
        if (!alive.expired()) m_DownloadTotalSize += bytes;
    });
    downloader->Start(
        [this, alive, item] {
            if (!alive.expired()) OnDownloadItemCompleted(item);
        },
        [this, alive, name, url](DownloadFileErrorType type, int64_t code) {
            if (alive.expired() || type == DownloadFileErrorType::Cancel) return;
            engine::Debug::LogWarning(engine::Format("The download of {0} failed: {1} {2}", url,
                                                   DownloadFileErrorTypeName(type), code));
            m_DownloadItemErrorType = type;
            m_DownloadItemErrorCode = code;
            m_DownloadItemErrorName = name;
            m_DownloadItemErrorDetail.clear();
            if (auto it = m_FileDownloaderDict.find(name); it != m_FileDownloaderDict.end()) {
                m_DownloadItemErrorDetail = it->second->failureDetail();
                m_EndedDownloadsBytes += it->second->progressBytes();
                m_FileDownloaderDict.erase(it);
            }
        });
}

void ResUpdater::OnDownloadItemCompleted(const std::shared_ptr<DowloadItem>& item) {
    ++m_DownloadCompeletedCount;
    auto transfer = m_FileDownloaderDict.find(item->versionedFileName());
    m_DownloadCompeletedSize += transfer != m_FileDownloaderDict.end() ? transfer->second->plannedBytes() : item->size();
    m_LastDownloadItemOKTime = static_cast<float>(engine::Time::time());
    // Recorded as completed (in the list and its journal) once its data is
    // flushed, in the next flush pass, with the others that completed
    // meanwhile.
    if (m_DownloadsToFlush.empty()) m_OldestUnflushedTime = engine::Time::realtimeSinceStartup();
    m_DownloadsToFlush.push_back(item);
    FlushCompletedDownloads();
    const int32_t needed = static_cast<int32_t>(m_NeedDowloadItemList.size());
    if (auto it = m_FileDownloaderDict.find(item->versionedFileName()); it != m_FileDownloaderDict.end()) {
        m_EndedDownloadsBytes += it->second->progressBytes();
        m_FileDownloaderDict.erase(it);
    }
    RefreshDownloadProgress();
    engine::Debug::Log(engine::Format("【√√√】Download item completed! countProgress: {0}/{1}, sizeProgress: {2}/{3}",
                                      m_DownloadCompeletedCount, needed, m_DownloadCompeletedSize, m_DownloadTotalSize));
    if (m_DownloadStartedIndex < needed) DowloadAndThenDoNext();
}

// Downloads are renamed into the cache with their writeback started, not
// flushed by their transfer: a pass flushes every download that completed
// since the last one, and the cache directory, concurrently on the file
// workers (at most one pass runs; the next takes what completed meanwhile),
// and only then marks them completed and records them in the journal. So the
// list and its journal name only durable files, and no transfer waits for the
// disk. A pass starts once kFlushPassFiles downloads wait for one or the
// oldest has waited kFlushPassWaitSeconds (real time), and with whatever
// waits when `all` is set (the phase ends).
void ResUpdater::FlushCompletedDownloads(bool all) {
    if (m_DownloadFlushRunning || m_DownloadsToFlush.empty()) return;
    // Each pass costs the file system a commit of its journal, which every
    // create and rename in the cache then waits for: a pass waits until it
    // has enough to do, or until its oldest download has waited long enough.
    const double waited = engine::Time::realtimeSinceStartup() - m_OldestUnflushedTime;
    if (!all && m_DownloadsToFlush.size() < kFlushPassFiles && waited < kFlushPassWaitSeconds) return;
    m_DownloadFlushRunning = true;
    auto items = std::make_shared<const std::vector<std::shared_ptr<DowloadItem>>>(std::move(m_DownloadsToFlush));
    m_DownloadsToFlush.clear();
    // The files and, last, the cache directory that holds their new names.
    engine::FlushGroup group;
    for (const auto& item : *items) group.Add(CachePath(item->versionedFileName()));
    group.Add(Config::tempCacheResDir());
    std::weak_ptr<char> alive = m_Alive;
    // On half the workers: the others stay free for the transfers' own
    // completions, which must not wait behind a slow flush.
    std::move(group).Run(
        [this, alive, items](int code) {
            if (!alive.expired()) OnDownloadsFlushed(*items, code);
        },
        engine::FileWorkers::kWorkerCount / 2);
}

void ResUpdater::OnDownloadsFlushed(const std::vector<std::shared_ptr<DowloadItem>>& items, int code) {
    m_DownloadFlushRunning = false;
    if (code != 0) {
        // Not recorded as completed: a later run downloads them again.
        engine::Debug::LogError(std::string("The downloaded files cannot be flushed to the disk, the resource update ends: ") +
                                std::strerror(code));
        if (m_DownloadItemErrorType == DownloadFileErrorType::None) {
            m_DownloadItemErrorType = DownloadFileErrorType::IOError;
            m_DownloadItemErrorCode = code;
            m_DownloadItemErrorName = items.front()->versionedFileName();
        }
        m_DownloadsToFlush.clear();
        return;
    }
    std::vector<std::string> names;
    for (const auto& item : items) {
        item->MarkAsCompleted();
        m_FlushedDownloads.insert(item->versionedFileName());
        names.push_back(item->versionedFileName());
    }
    if (int failed = AppendToJournal(*m_DownloadJournal, names)) {
        if (m_DownloadItemErrorType == DownloadFileErrorType::None) {
            m_DownloadItemErrorType = DownloadFileErrorType::IOError;
            m_DownloadItemErrorCode = failed;
        }
    }
    FlushJournalOnWorker(*m_DownloadJournal, std::string());
    FlushCompletedDownloads(); // what completed meanwhile
}

} // namespace vela
