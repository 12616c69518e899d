#pragma once
// ResUpdater brings the hot-update resource directory from the current
// resource version to a target version. One updater serves one run:
//
//   auto updater = std::make_shared<vela::ResUpdater>();
//   updater->Init(curList, targetList, errorAlerter, stateDisplayer);
//   co_await updater->DoStart();
//   if (updater->IsFinalSuccess()) {
//       ... install the target manifest, durably ...
//       co_await updater->DoDeleteUnused();
//   }
//
// A run, each step to its end before the next:
//   1. refuses a manifest entry whose versioned file name is not a plain file
//      name (a separator, empty, "." or "..", a leading ".", a name of the
//      updater's own files), so a server cannot make it write or delete
//      outside its directories;
//   2. works out, by versioned file name, which target files are new and which
//      current files are obsolete, and which installed files the target keeps
//      but must fetch again (their bytes are not the ones their name gives);
//      copies the new files whose bytes the player holds already (an installed
//      file under another versioned name, a built-in one) from there into the
//      hot-update directory: each counts as in place once its copy passes the
//      check below, and is downloaded when it does not (HeldFileReuse);
//   3. computes the download list, taking over what an earlier run completed;
//      checks that what is still to download and copy fits into the free space
//      (IOError with ENOSPC) and that the cache and hot-update directories can
//      be written (IOError with the OS code, naming the directory);
//   4. downloads the new files into the temporary cache, at most 10 in flight;
//   5. computes the copy list and copies the new files into the hot-update
//      directory, at most 20 in flight;
//   6. checks every new file again (and the signature of each hot module).
// The obsolete files are deleted by DoDeleteUnused, which the caller runs once
// the target manifest is installed.
//
// A file is taken only when its bytes are the ones its versioned file name
// gives (ResFileCheck: size, CRC-32 and the MD5 that the signed manifest names
// it by), whether it was downloaded, copied, left in the cache or the
// hot-update directory by an earlier run, or installed before and kept by the
// target.
//
// Progress is kept in "DownloadList.txt" and "CopyList.txt" in the temporary
// cache with a journal beside each (WorkListJournal); the lists and journals
// name only files that are durable on the disk. A run killed at any moment is
// resumed by the next with only its transfers in flight (and the copies of
// the frame it stopped in) done again.
//
// The download phase gives up when a download fails, when no byte has arrived
// for more than 10 seconds, or when, over any window of more than 30 seconds,
// the downloads together brought less than 1 KiB a second (or than the phase
// still needed), counted from the start of the phase: a slow link that keeps
// delivering is never cut, and a trickle is cut like a stop.
//
// A previous work list that cannot be read is ignored with a warning; a work
// list that cannot be written ends the run as failed. Failures end the run as
// a value (IsFinalSuccess false, failureReason); no step raises an error or an
// alert. Main thread only.
#include "framework/verupdate/CopyFileErrorType.h"
#include "framework/verupdate/CopyListTxt.h"
#include "framework/verupdate/DownloadFileErrorType.h"
#include "framework/verupdate/DownloadListTxt.h"
#include "framework/verupdate/FileCopier.h"
#include "framework/verupdate/FileDownloader.h"
#include "framework/verupdate/IResUpdateErrorAlerter.h"
#include "framework/verupdate/IVerUpdateStateDisplayer.h"
#include "framework/verupdate/PatchIndex.h"
#include "framework/verupdate/ResItemTransfer.h"
#include "framework/verupdate/ResTransferPlan.h"
#include "framework/verupdate/VersionedResManifestTxt.h"
#include "framework/verupdate/WorkListJournal.h"

#include "engine/core/FrameHook.h"
#include "engine/core/FrameTask.h"
#include "engine/net/TransferRateWatch.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <string>
#include <unordered_map>
#include <vector>

namespace vela {

class ResUpdater {
public:
    using ResList = VersionedResManifestTxt::ResList;

    static constexpr int32_t kDownloadMaxRetryTimes = 0;
    static constexpr int32_t kDownloadParallelLimit = 10;
    static constexpr int32_t kCopyParallelLimit = 20;
    static constexpr int32_t kSaveManifestEveryCompletedNum = 10;
    static constexpr float kDownloadWaitTimeout = 10.0f;
    // How many bytes of new files are checked in one frame before the target manifest is installed.
    static constexpr int64_t kVerifyBytesPerFrame = 32 * 1024 * 1024;
    // When a flush pass over completed downloads starts: this many wait, or the oldest has waited this long.
    static constexpr size_t kFlushPassFiles = 32;
    static constexpr double kFlushPassWaitSeconds = 0.05;

    ResUpdater();
    // Transfers still in flight are cancelled; their reports are ignored.
    ~ResUpdater();
    ResUpdater(const ResUpdater&) = delete;
    ResUpdater& operator=(const ResUpdater&) = delete;

    // curVersionedResList may be null (no manifest installed); its entries carry
    // their built-in marks. The error alerter (the shell's process-wide one; may
    // be null) is kept, never called.
    void Init(std::shared_ptr<ResList> curVersionedResList, std::shared_ptr<ResList> targetVersionedResList,
              IResUpdateErrorAlerter* errorAlerter, std::shared_ptr<IVerUpdateStateDisplayer> stateDisplayer);
    // The target's signed patch index (PatchIndexFetch); null or never set:
    // every new file is downloaded whole. With one, a new file may come as a
    // patch from a file the version in force holds, or compressed
    // (ResTransferPlanner), and falls back to the whole file on any failure.
    void UsePatchIndex(std::shared_ptr<const PatchIndex> index) { m_PatchIndex = std::move(index); }
    // The frame task of one run; the caller waits for its end.
    engine::FrameTask DoStart();
    // True when the last run completed every step.
    bool IsFinalSuccess() const { return m_IsFinalSuccess; }
    // Deletes the obsolete files that do not ship in the package. The caller
    // runs it only after the target manifest is installed and on disk, so the
    // installed manifest never names a deleted file.
    engine::FrameTask DoDeleteUnused();
    // Deletes the temporary cache directory with everything in it and drops the
    // lists and maps of the run. The version update calls it once the target
    // manifest is installed. The directory is gone when Clear returns (its
    // files may still be being deleted; the exit waits for that).
    void Clear();
    // Clear's deletion of the cache directory alone.
    static void DeleteCacheDirectory();
    // Deletes the cache directories that an earlier Clear moved aside and a
    // process that stopped too soon left (at every start).
    static void RemoveClearedCaches();

    // The app package's own manifest entries (may be null): a new file whose
    // bytes the package or the hot-update directory holds already is copied
    // from there, not downloaded.
    void SetBuiltInVersionedResList(std::shared_ptr<ResList> builtInVersionedResList) {
        m_BuiltInVersionedResList = std::move(builtInVersionedResList);
    }

    // The stall rule of the download phase: no byte for `seconds`
    // (kDownloadWaitTimeout by default), or fewer bytes than `bytesPerSecond`
    // asks for over three times as long, ends it; and the limits of every
    // download attempt.
    void SetDownloadWaitTimeout(float seconds) { m_DownloadWaitTimeout = seconds; }
    void SetMinDownloadRate(int64_t bytesPerSecond) { m_MinDownloadBytesPerSecond = bytesPerSecond; }
    void SetAttemptLimits(const FileFetcher::AttemptLimits& limits) { m_AttemptLimits = limits; }

    // Writes the work lists of the running run as they stand (the host calls
    // it when the process is stopped mid-update, so the next start resumes
    // from there). Lists not yet computed are left as they are.
    void SaveWorkLists();

    // DownloadFileList or CopyFileList while that phase runs; none otherwise.
    std::optional<VerUpdatePhase> transferPhase() const { return m_TransferPhase; }

    // Why the last run failed, in a few words naming the error type, its code,
    // the file and, where there is more to say, the cause ("HttpError 404 for
    // 1a2b....bytes", "NoNetwork 0 for 1a2b....bytes: the connection was
    // closed after 8000 of 20000 bytes"); empty after a success.
    const std::string& failureReason() const { return m_FailureReason; }

    // The latest failure of each phase (None when there was none).
    DownloadFileErrorType downloadItemErrorType() const { return m_DownloadItemErrorType; }
    int64_t downloadItemErrorCode() const { return m_DownloadItemErrorCode; }
    CopyFileErrorType copyItemErrorType() const { return m_CopyItemErrorType; }
    int64_t copyItemErrorCode() const { return m_CopyItemErrorCode; }
    const std::vector<std::shared_ptr<VersionedRes>>& newList() const { return m_NewList; }
    const std::vector<std::shared_ptr<VersionedRes>>& obsoleteList() const { return m_ObsoleteList; }

    // A versioned file name that can only name a file directly inside its
    // directory, none of the updater's own (manifest, work lists and their
    // journals, partial downloads, temporary files), and no hidden one.
    static bool IsSafeVersionedFileName(const std::string& name);

private:
    // The run (ResUpdater.cpp).
    void ResetRun();
    void SetFailure(std::string reason);
    void CancelTransfers();

    // Checks before anything is touched (ResUpdaterStartChecks.cpp).
    // False (with a log line per entry) when an entry names anything but a plain file.
    bool CheckVersionedFileNames() const;
    // False (with ENOSPC recorded as a download IOError) when what the phases
    // write (the downloads, and the copies that are not hard links to them) does not fit.
    bool CheckFreeSpace();
    // Whether a file of the cache can be hard-linked into the hot-update directory.
    static bool CopiesAreLinks();
    // False (with the OS code recorded as a download IOError) when a directory
    // that the run writes to cannot be written.
    bool CheckWritable();

    // What earlier runs left (ResUpdaterCleanup.cpp).
    // Removes what earlier runs left in the cache that this run does not need.
    void RemoveStaleCacheFiles();
    // Deletes the temporary siblings that a killed run left in the hot-update
    // directory, and cache directories that a Clear moved aside.
    void RemoveStaleTempFiles();
    // The name start of a cache directory moved aside by Clear.
    static std::string ClearedPrefix();
    // Deletes a directory with everything in it on a file worker.
    static void DeleteOnFileWorker(const std::string& dir);
    // The moved-aside cache directories whose deletion this process runs.
    static std::unordered_set<std::string>& DeletesInProgress();

    // The difference (ResUpdaterDifference.cpp).
    engine::FrameTask CalcDifference();
    // Adds to the new files every installed file that the target keeps (one
    // not read from the package) whose bytes are not the ones its versioned
    // file name gives, so the run fetches it again.
    engine::FrameTask CheckKeptFiles();
    const std::shared_ptr<VersionedRes>& NewEntry(const std::string& versionedFileName) const;

    // Reuse of what the player holds (ResUpdaterReuse.cpp): copies the new
    // files the player holds already into the hot-update directory, checked
    // and flushed; they then count as kept in place, neither downloaded nor
    // copied again. A copy that fails its check is left to the download.
    engine::FrameTask ReuseHeldFiles();

    // How each new file is fetched (ResUpdaterTransferPlans.cpp): whole, or
    // as a patch or compressed copy that the patch index offers.
    void PlanTransfers();
    // The bytes the download of a new file is expected to transfer.
    int64_t PlannedTransferBytes(const std::string& versionedFileName) const;

    // The work lists (ResUpdaterLists.cpp).
    engine::FrameTask CalcDownloadList();
    engine::FrameTask CalcCopyList();

    // The download phase and its flush passes (ResUpdaterDownloads.cpp).
    engine::FrameTask DoDownloadList();
    void DowloadAndThenDoNext();
    void OnDownloadItemCompleted(const std::shared_ptr<DowloadItem>& item);
    // Flushes the downloads completed since the last pass, then records them.
    void FlushCompletedDownloads(bool all = false);
    void OnDownloadsFlushed(const std::vector<std::shared_ptr<DowloadItem>>& items, int code);
    // Body bytes received by this phase's downloads, ended and in flight.
    uint64_t DownloadProgressBytes() const;
    // Reports the download progress: the files completed, and in the size
    // figure the bytes received so far (m_DownloadShownSize).
    void RefreshDownloadProgress();
    std::string DownloadFailureReason() const;

    // The copy phase (ResUpdaterCopies.cpp).
    engine::FrameTask DoCopyList();
    void CopyAndThenDoNext();
    void OnCopyItemCompleted(const std::shared_ptr<CopyItem>& item);
    std::string CopyFailureReason() const;

    // The work-list store and journal (ResUpdaterWorkLists.cpp).
    // Writes a work list whole, durably, after `syncDir` (when not empty) and
    // then removes its journal. On failure logs it and records it
    // (m_WorkListWriteFailed, m_WorkListWriteCode).
    template <class List>
    engine::FrameTask SaveWorkList(List& list, const std::string& path, std::string syncDir);
    // Appends the copies completed since the last call to the copy journal in
    // one write; a failed write ends the copy phase as an IOError.
    void RecordCopies();
    // Appends names to a journal in one write; the OS code of a failed write
    // (recorded as a work-list failure), or 0.
    int AppendToJournal(WorkListJournal& journal, const std::vector<std::string>& names);
    // Flushes a journal on a file worker, after `fileDir` when not empty;
    // `ended` (when set) runs on the main thread after it.
    void FlushJournalOnWorker(const WorkListJournal& journal, const std::string& fileDir,
                              std::function<void()> ended = {});

    // Verify and install (ResUpdaterInstall.cpp).
    // Checks every new file copied in this run against its manifest entry (MD5
    // included), and every new hot module's signature; a refused file is
    // deleted from the hot-update directory. `verified` is true when all passed.
    engine::FrameTask VerifyNewFiles(bool& verified);

    std::shared_ptr<ResList> m_CurVersionedResList;
    std::shared_ptr<ResList> m_TargetVersionedResList;
    std::shared_ptr<ResList> m_BuiltInVersionedResList;
    std::vector<std::shared_ptr<VersionedRes>> m_NewList;
    std::vector<std::shared_ptr<VersionedRes>> m_ObsoleteList;
    std::unordered_map<std::string, std::shared_ptr<VersionedRes>> m_NewByName;

    DownloadListTxt m_NewDownloadListTxt;
    std::vector<std::shared_ptr<DowloadItem>> m_NeedDowloadItemList;
    std::unordered_map<std::string, std::shared_ptr<ResItemTransfer>> m_FileDownloaderDict;
    std::shared_ptr<const PatchIndex> m_PatchIndex;
    std::unordered_map<std::string, ResTransferPlan> m_TransferPlans; // by versioned file name; others whole
    std::shared_ptr<const PartialDownloads> m_PartialDownloads; // the cache's, as the download phase starts
    // Byte counts are summed in 64 bits and reported clamped to 32 bits, so a
    // version of more than 2 GiB never shows negative progress.
    int64_t m_DownloadTotalSize = 0;
    int32_t m_DownloadStartedIndex = 0;
    int32_t m_DownloadCompeletedCount = 0;
    int64_t m_DownloadCompeletedSize = 0;
    DownloadFileErrorType m_DownloadItemErrorType = DownloadFileErrorType::None;
    int64_t m_DownloadItemErrorCode = 0;
    float m_LastDownloadItemOKTime = 0;
    // The received bytes last shown, and what the stall rule's last window saw when it ended the phase.
    uint64_t m_LastDownloadProgressBytes = 0;
    uint64_t m_DownloadStallBytes = 0;
    uint64_t m_EndedDownloadsBytes = 0;
    int64_t m_DownloadShownSize = 0;
    std::string m_DownloadItemErrorName;
    std::string m_DownloadItemErrorDetail; // the downloader's words for that failure
    std::string m_DownloadStallDetail;     // what a download still running met last, when the phase stalled
    // Completed downloads waiting for their flush pass, whether one runs, and
    // the names whose data this run flushed (a link to one is durable).
    std::vector<std::shared_ptr<DowloadItem>> m_DownloadsToFlush;
    bool m_DownloadFlushRunning = false;
    double m_OldestUnflushedTime = 0; // real time when the first of m_DownloadsToFlush completed
    std::unordered_set<std::string> m_FlushedDownloads;
    float m_DownloadWaitTimeout = kDownloadWaitTimeout;
    int64_t m_MinDownloadBytesPerSecond = engine::TransferRateWatch::kMinBytesPerSecond;
    FileFetcher::AttemptLimits m_AttemptLimits;
    std::string m_FailureReason;

    CopyListTxt m_NewCopyListTxt;
    std::vector<std::shared_ptr<CopyItem>> m_NeedCopyItemList;
    std::unordered_map<std::string, std::shared_ptr<FileCopier>> m_FileCopierDict;
    int64_t m_CopyTotalSize = 0;
    int32_t m_CopyStartedIndex = 0;
    int32_t m_CopyCompeletedCount = 0;
    int64_t m_CopyCompeletedSize = 0;
    CopyFileErrorType m_CopyItemErrorType = CopyFileErrorType::None;
    int64_t m_CopyItemErrorCode = 0;
    std::string m_CopyItemErrorName;
    // Copies that became links to their cache file rather than copies.
    std::unordered_set<std::string> m_LinkedCopies;
    // New files found in the hot-update directory already, whole: neither
    // downloaded nor copied.
    std::unordered_set<std::string> m_KeptInPlace;
    // Completed copies not yet in the journal, the count recorded, and the
    // end-of-frame hook that records them while the copy phase runs.
    std::vector<std::string> m_CopiesToRecord;
    int32_t m_CopiesRecorded = 0;
    int32_t m_CopiesFlushed = 0; // recorded when the last flush of the copy journal started
    bool m_CopyJournalFlushRunning = false;
    engine::FrameHook m_CopyRecordHook;

    IResUpdateErrorAlerter* m_ErrorAlerter = nullptr;
    std::shared_ptr<IVerUpdateStateDisplayer> m_StateDisplayer;
    bool m_IsFinalSuccess = false;
    bool m_WorkListWriteFailed = false;
    std::optional<VerUpdatePhase> m_TransferPhase;
    int m_WorkListWriteCode = 0;
    // Completions since the phase's list was written (see WorkListJournal).
    std::unique_ptr<WorkListJournal> m_DownloadJournal;
    std::unique_ptr<WorkListJournal> m_CopyJournal;
    bool m_DownloadListComputed = false;
    bool m_CopyListComputed = false;
    // Transfer callbacks hold a weak reference: an updater that is gone ignores them.
    std::shared_ptr<char> m_Alive;
};

} // namespace vela
