/*
 * Drives one update run as a coroutine that awaits each step in turn, so a step can rely on what
 * the earlier ones left in the member lists, flags and counts. Steps report through that shared
 * state rather than by return value: after an await, DoStart reads the write-failure flag or
 * compares a completed count with its list, and leaves early when the run cannot go on.
 * CancelTransfers serves both the destructor and Clear.
 */
#include "framework/verupdate/ResUpdater.h"

#include "engine/core/Debug.h"
#include "engine/core/LogText.h"

// The run: each step in its own file (ResUpdaterStartChecks, ResUpdaterCleanup,
// ResUpdaterDifference, ResUpdaterReuse, ResUpdaterLists, ResUpdaterDownloads, ResUpdaterCopies,
// ResUpdaterInstall; the work lists in ResUpdaterWorkLists).

namespace vela {

ResUpdater::ResUpdater() : m_Alive(std::make_shared<char>()) {
    m_NewDownloadListTxt.Init();
    m_NewCopyListTxt.Init();
}

// The token goes first because Cancel on a transfer reports at once: callbacks holding a weak
// reference then find it expired and leave the half-destroyed updater alone.
ResUpdater::~ResUpdater() {
    m_Alive.reset();
    m_CopyRecordHook.Reset();
    CancelTransfers();
}

void ResUpdater::Init(std::shared_ptr<ResList> curVersionedResList, std::shared_ptr<ResList> targetVersionedResList,
                      IResUpdateErrorAlerter* errorAlerter, std::shared_ptr<IVerUpdateStateDisplayer> stateDisplayer) {
    m_CurVersionedResList = std::move(curVersionedResList);
    m_TargetVersionedResList = std::move(targetVersionedResList);
    m_ErrorAlerter = errorAlerter;
    m_StateDisplayer = std::move(stateDisplayer);
}

// The success flag starts false here, so each early exit of DoStart ends as a failure without
// setting it.
void ResUpdater::ResetRun() {
    m_IsFinalSuccess = false;
    m_WorkListWriteFailed = false;
    m_DownloadItemErrorType = DownloadFileErrorType::None;
    m_DownloadItemErrorCode = 0;
    m_CopyItemErrorType = CopyFileErrorType::None;
    m_CopyItemErrorCode = 0;
    m_FailureReason.clear();
    m_DownloadListComputed = false;
    m_CopyListComputed = false;
    m_DownloadsToFlush.clear();
    m_FlushedDownloads.clear();
    m_LinkedCopies.clear();
    m_KeptInPlace.clear();
}

engine::FrameTask ResUpdater::DoStart() {
    ResetRun();
    // Must come before the first step that deletes or writes, since manifest names become file
    // names.
    if (!CheckVersionedFileNames()) {
        SetFailure("a manifest entry names no plain file");
        co_return;
    }
    RemoveStaleTempFiles();

    // What is new and what is obsolete; the download list.
    co_await CalcDifference();
    co_await CheckKeptFiles();
    co_await ReuseHeldFiles();
    PlanTransfers();
    co_await CalcDownloadList();
    // No SetFailure here: the failed write was logged and recorded where it happened.
    if (m_WorkListWriteFailed) co_return;
    if (!CheckFreeSpace()) {
        SetFailure("not enough free space");
        co_return;
    }
    if (!CheckWritable()) co_return;

    // The downloads into the temporary cache.
    if (m_StateDisplayer) m_StateDisplayer->RefreshVerUpdatePhase(VerUpdatePhase::DownloadFileList);
    m_TransferPhase = VerUpdatePhase::DownloadFileList;
    co_await DoDownloadList();
    m_TransferPhase.reset();
    if (m_WorkListWriteFailed) co_return;
    // The phase can end early, so the count decides: 9 completed of 10 needed fails the run, while
    // an empty list passes with 0 of 0.
    if (m_DownloadCompeletedCount < static_cast<int32_t>(m_NeedDowloadItemList.size())) {
        SetFailure(DownloadFailureReason());
        co_return;
    }

    // The copy list, and the copies into the hot-update directory.
    co_await CalcCopyList();
    if (m_WorkListWriteFailed) co_return;
    if (m_StateDisplayer) m_StateDisplayer->RefreshVerUpdatePhase(VerUpdatePhase::CopyFileList);
    m_TransferPhase = VerUpdatePhase::CopyFileList;
    co_await DoCopyList();
    m_TransferPhase.reset();
    if (m_WorkListWriteFailed) co_return;
    if (m_CopyCompeletedCount < static_cast<int32_t>(m_NeedCopyItemList.size())) {
        SetFailure(CopyFailureReason());
        co_return;
    }

    // Every new file checked again. Obsolete files stay until the target
    // manifest is installed (DoDeleteUnused).
    bool verified = false;
    // The flag is passed by reference across suspensions, which holds because it lives in this
    // coroutine's frame.
    co_await VerifyNewFiles(verified);
    if (!verified) {
        SetFailure("a new file did not pass its check");
        co_return;
    }
    m_IsFinalSuccess = true;
}
void ResUpdater::SetFailure(std::string reason) {
    engine::Debug::LogWarning("The resource update failed: " + engine::QuoteForLog(reason));
    m_FailureReason = std::move(reason);
}

void ResUpdater::Clear() {
    // Transfers stop before their directory is deleted.
    CancelTransfers();
    DeleteCacheDirectory();
    m_NewList.clear();
    m_ObsoleteList.clear();
    m_NewDownloadListTxt.Init();
    m_NeedDowloadItemList.clear();
    m_NewCopyListTxt.Init();
    m_NeedCopyItemList.clear();
}

void ResUpdater::CancelTransfers() {
    // The map is emptied before the loop, so a callback that Cancel runs at once can change the
    // member without invalidating this iteration.
    auto downloaders = std::move(m_FileDownloaderDict);
    m_FileDownloaderDict.clear();
    for (auto& [name, downloader] : downloaders) downloader->Cancel();
    auto copiers = std::move(m_FileCopierDict);
    m_FileCopierDict.clear();
    for (auto& [name, copier] : copiers) copier->Cancel();
}

} // namespace vela
