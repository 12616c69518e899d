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
// A run works out, by versioned file name, which target files are new and
// which current files are obsolete; downloads the new ones into the temporary
// cache (at most 10 in flight); copies them into the hot-update directory (at
// most 20 in flight); then checks every new file again (and the signature of
// each hot module) before the run counts as a success. A file is taken only
// when its bytes are the ones its versioned file name gives (ResFileCheck:
// size, CRC-32 and the MD5 that the signed manifest names it by), whether it
// was downloaded, copied, left in the cache or the hot-update directory by an
// earlier run, or installed before and kept by the target (one that is not is
// fetched again). The obsolete files are deleted by DoDeleteUnused, which
// the caller runs once the target manifest is installed. Progress is kept in
// "DownloadList.txt" and "CopyList.txt" in the temporary cache, so a later run
// neither downloads nor copies again what an earlier run saved as completed:
// each list is written whole when its phase starts and ends, whatever its
// outcome (on a file worker, flushed to the disk, after the files it names),
// and every completion in between is appended to a journal beside it
// (WorkListJournal), so a run killed at any moment is resumed with only its
// transfers in flight (and the copies of the frame it stopped in) done again.
// A download is recorded once a flush pass
// has made it durable (see FlushCompletedDownloads); a copy at the end of the
// frame that saw it end, the journal flushed after every
// kSaveManifestEveryCompletedNum completions. A
// file an earlier run completed is taken only while it still passes that
// check, and so is a whole download in the cache that a stopped run had not
// recorded yet; and a new file already in the hot-update directory under its
// versioned name (an installed manifest that was lost) that passes it is
// neither downloaded nor copied. Copies are hard links to the cache's
// files where the two
// directories share a file system (no data written twice), real copies
// elsewhere.
// The download phase gives up when a download fails, when no byte has arrived
// for more than 10 seconds, or when, over any window of more than 30 seconds,
// the downloads together brought less than 1 KiB a second (or than the phase
// still needed), counted from the start of the phase: a slow link that keeps
// delivering is never cut, and a trickle is cut like a stop.
//
// Before anything is touched, a run refuses a manifest entry whose versioned
// file name is not a plain file name (a separator, empty, "." or "..", a
// leading ".", a name of the updater's own files), so a server cannot make it
// write or delete outside its directories; and it checks that the bytes still
// to download and to copy fit into the free space (IOError with ENOSPC when
// they do not) and that the cache and hot-update directories can be written
// (IOError with the OS code, naming the directory). Files in the cache that
// this run does not need (partial or whole downloads of earlier runs toward
// other versions) are removed when the download list is computed. A previous
// work list that cannot be read is ignored with a warning; a work list that
// cannot be written ends the run as failed. Failures end the run as a value
// (IsFinalSuccess false); no step raises an error or an alert.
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
    // When a flush pass over completed downloads starts (FlushCompletedDownloads).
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
    // manifest is installed. The directory is gone when Clear returns; its
    // files are deleted on a file worker (BackgroundDeletes, which the exit
    // waits for).
    void Clear();
    // Clear's deletion of the cache directory alone.
    static void DeleteCacheDirectory();
    // Deletes, on a file worker, the cache directories that an earlier Clear
    // moved aside and a process that stopped too soon left (at every start).
    static void RemoveClearedCaches();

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
    engine::FrameTask CalcDifference();
    // Adds to the new files every installed file that the target keeps (one
    // not read from the package) whose bytes are not the ones its versioned
    // file name gives, so the run fetches it again.
    engine::FrameTask CheckKeptFiles();
    // Chooses how each new file is fetched (whole, patch or compressed copy).
    void PlanTransfers();
    // The bytes the download of a new file is expected to transfer.
    int64_t PlannedTransferBytes(const std::string& versionedFileName) const;
    engine::FrameTask CalcDownloadList();
    engine::FrameTask DoDownloadList();
    engine::FrameTask CalcCopyList();
    engine::FrameTask DoCopyList();
    // Checks every new file copied in this run against its manifest entry (MD5 included), and every
    // new hot module's signature; a refused file is deleted from the hot-update
    // directory. `verified` is true when all passed.
    engine::FrameTask VerifyNewFiles(bool& verified);
    const std::shared_ptr<VersionedRes>& NewEntry(const std::string& versionedFileName) const;
    void DowloadAndThenDoNext();
    void CopyAndThenDoNext();
    void OnDownloadItemCompleted(const std::shared_ptr<DowloadItem>& item);
    void OnCopyItemCompleted(const std::shared_ptr<CopyItem>& item);

    // False (with a log line per entry) when an entry names anything but a plain file.
    bool CheckVersionedFileNames() const;
    // False (with ENOSPC recorded as a download IOError) when the rest does
    // not fit. It counts what the phases write: the downloads, and the copies
    // that are not hard links to the downloads.
    bool CheckFreeSpace();
    // Whether a file of the cache can be hard-linked into the hot-update directory.
    static bool CopiesAreLinks();
    // False (with the OS code recorded as a download IOError) when a directory
    // that the run writes to cannot be written.
    bool CheckWritable();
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
    // Writes a work list whole on a file worker, flushed to the disk, and then
    // removes its journal; `syncDir` (when not empty) is flushed first, so the
    // files the list names are durable before it. On failure logs it and
    // records it (m_WorkListWriteFailed, m_WorkListWriteCode).
    template <class List>
    engine::FrameTask SaveWorkList(List& list, const std::string& path, std::string syncDir);
    // Appends the copies completed since the last call to the copy journal in
    // one write (at the end of every frame of the copy phase, and as it ends);
    // a failed write ends the phase as an IOError. Every
    // kSaveManifestEveryCompletedNum copies the journal is flushed on a file
    // worker, after the hot-update directory (one flush at a time).
    void RecordCopies();
    void RemoveCopyRecordHook();
    // Appends names to a journal in one write; the OS code of a failed write
    // (recorded as a work-list failure), or 0.
    int AppendToJournal(WorkListJournal& journal, const std::vector<std::string>& names);
    // Flushes a journal on a file worker, after `fileDir` when not empty;
    // `ended` (when set) runs on the main thread after it.
    void FlushJournalOnWorker(const WorkListJournal& journal, const std::string& fileDir,
                              std::function<void()> ended = {});
    // Downloads are renamed into the cache with their writeback started, not
    // flushed by their transfer: a pass flushes every download that completed
    // since the last one, and the cache directory, concurrently on the file
    // workers (at most one pass runs; the next takes what completed
    // meanwhile), and only then marks them completed and records them in the
    // journal. So the list and its journal name only durable files, and no
    // transfer waits for the disk. A pass starts once kFlushPassFiles
    // downloads wait for one or the oldest has waited kFlushPassWaitSeconds
    // (real time), and with whatever waits when `all` is set (the phase ends).
    void FlushCompletedDownloads(bool all = false);
    void OnDownloadsFlushed(const std::vector<std::shared_ptr<DowloadItem>>& items, int code);
    // Flushes the data of the files at `paths` to the disk, spread over the
    // file workers (concurrent flushes cost the disk far less than one after
    // another); ends with the first OS error code in `code`, or 0.
    engine::FrameTask FlushFiles(std::vector<std::string> paths, int& code);
    void CancelTransfers();
    // Body bytes received by this phase's downloads, ended and in flight.
    uint64_t DownloadProgressBytes() const;
    // Reports the download progress: the files completed, and in the size
    // figure the bytes received so far (m_DownloadShownSize).
    void RefreshDownloadProgress();
    void SetFailure(std::string reason);

    std::shared_ptr<ResList> m_CurVersionedResList;
    std::shared_ptr<ResList> m_TargetVersionedResList;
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
    // end-of-frame hook that records them (-1: none).
    std::vector<std::string> m_CopiesToRecord;
    int32_t m_CopiesRecorded = 0;
    int32_t m_CopiesFlushed = 0; // recorded when the last flush of the copy journal started
    bool m_CopyJournalFlushRunning = false;
    int m_CopyRecordHook = -1;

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
