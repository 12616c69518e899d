#include "framework/verupdate/ResUpdater.h"

#include "engine/core/Debug.h"
#include "engine/core/FrameHook.h"
#include "engine/core/Format.h"
#include "framework/core/Config.h"
#include "framework/verupdate/VerUpdatePathUtility.h"
#include "framework/verupdate/detail/ResUpdaterFiles.h"

#include <algorithm>
#include <cstring>

// The copy phase: at most kCopyParallelLimit copies in flight from the
// temporary cache into the hot-update directory, each completion journaled at
// the end of its frame; then one flush pass over the copied files before the
// list names them. Copies are hard links to the cache's files where the two
// directories share a file system (no data written twice), real copies
// elsewhere.

namespace vela {

using detail::CachePath;
using detail::Clamp32;
using detail::FlushFiles;
using detail::HotUpdatePath;

engine::FrameTask ResUpdater::DoCopyList() {
    m_CopyTotalSize = 0;
    m_CopyStartedIndex = 0;
    m_CopyCompeletedCount = 0;
    m_CopyCompeletedSize = 0;
    m_CopyItemErrorType = CopyFileErrorType::None;
    m_CopyItemErrorCode = 0;
    m_CopyItemErrorName.clear();
    m_NeedCopyItemList.clear();
    m_FileCopierDict.clear();
    m_CopyJournal = std::make_unique<WorkListJournal>(WorkListJournal::PathFor(VerUpdatePathUtility::copyListTxtPath()));
    m_CopiesToRecord.clear();
    m_CopiesRecorded = 0;
    m_CopiesFlushed = 0;
    // The copies a frame saw end are journaled at its end, in one write.
    m_CopyRecordHook = engine::FrameHook(engine::FramePhase::EndOfFrame, [this] { RecordCopies(); });
    for (const auto& [key, item] : *m_NewCopyListTxt.GetDict()) {
        if (item->completed()) continue;
        m_NeedCopyItemList.push_back(item);
        m_CopyTotalSize += item->size();
    }
    const int32_t needed = static_cast<int32_t>(m_NeedCopyItemList.size());
    engine::Debug::Log("copyItemList.Count: " + std::to_string(needed));
    if (m_StateDisplayer) m_StateDisplayer->RefreshResUpdateCopyFilesProgress(needed, 0, Clamp32(m_CopyTotalSize), 0);
    for (int32_t i = 0; i < std::min(needed, kCopyParallelLimit); ++i) CopyAndThenDoNext();

    engine::WaitUntil copiesEnded{[this, needed] {
        return m_CopyCompeletedCount >= needed || m_CopyItemErrorType != CopyFileErrorType::None;
    }};
    co_await copiesEnded;
    m_CopyRecordHook.Reset();
    RecordCopies();
    if (m_CopyItemErrorType != CopyFileErrorType::None) {
        auto inFlight = m_FileCopierDict;
        for (auto& [name, copier] : inFlight) copier->Cancel();
        m_FileCopierDict.clear();
    }
    // The copy list keeps what was copied, also when the phase failed. The
    // copies are not flushed one by one: one pass over every new file (also
    // those copied by an earlier run that may have stopped before its pass)
    // makes their data durable, then their directory entries, before the list
    // names them as copied and so before a manifest that names them. A link
    // to a download this run flushed is durable already but for its name.
    // (A journal line may name a copy that a power cut loses: a later run
    // checks every copied file before it trusts it.)
    m_CopyJournal->Close();
    if (needed > 0) {
        std::vector<std::string> copied;
        for (const auto& [key, item] : *m_NewCopyListTxt.GetDict())
            if (item->completed() && !(m_LinkedCopies.count(key) && m_FlushedDownloads.count(key)))
                copied.push_back(HotUpdatePath(key));
        int flushCode = 0;
        co_await FlushFiles(std::move(copied), flushCode);
        if (flushCode != 0) {
            engine::Debug::LogError(std::string("The copied files cannot be flushed to the disk, the resource update ends: ") +
                                    std::strerror(flushCode));
            if (!m_WorkListWriteFailed) m_FailureReason = "the copied files cannot be flushed to the disk";
            m_WorkListWriteFailed = true;
            m_WorkListWriteCode = flushCode;
            co_return;
        }
        co_await SaveWorkList(m_NewCopyListTxt, VerUpdatePathUtility::copyListTxtPath(), Config::hotUpdateResDir());
    }
}

std::string ResUpdater::CopyFailureReason() const {
    return engine::Format("copy {0} {1} for {2}", CopyFileErrorTypeName(m_CopyItemErrorType), m_CopyItemErrorCode,
                          m_CopyItemErrorName);
}
void ResUpdater::CopyAndThenDoNext() {
    std::shared_ptr<CopyItem> item = m_NeedCopyItemList[static_cast<size_t>(m_CopyStartedIndex)];
    item->MarkAsCopying();
    ++m_CopyStartedIndex;
    const std::string name = item->versionedFileName();
    const std::string src = CachePath(name);
    const std::string dest = HotUpdatePath(name);
    engine::Debug::Log("【→→→】Copying item... : " + src + " => " + dest);
    auto copier = std::make_shared<FileCopier>(src, dest, false);
    // The cache's files are replaced only by a rename, never written in
    // place, so the hot-update directory may share them.
    copier->LinkWhenPossible();
    m_FileCopierDict[name] = copier;
    std::weak_ptr<char> alive = m_Alive;
    copier->Copy(
        [this, alive, item, linked = copier.get()] {
            if (alive.expired()) return;
            if (linked->linked()) m_LinkedCopies.insert(item->versionedFileName());
            OnCopyItemCompleted(item);
        },
        [this, alive, name, dest](CopyFileErrorType type, int64_t code) {
            if (alive.expired() || type == CopyFileErrorType::Cancel) return;
            engine::Debug::LogWarning(engine::Format("The copy to {0} failed: {1} {2}", dest, CopyFileErrorTypeName(type), code));
            m_CopyItemErrorType = type;
            m_CopyItemErrorCode = code;
            m_CopyItemErrorName = name;
            m_FileCopierDict.erase(name);
        });
}

void ResUpdater::OnCopyItemCompleted(const std::shared_ptr<CopyItem>& item) {
    ++m_CopyCompeletedCount;
    m_CopyCompeletedSize += item->size();
    item->MarkAsCompleted();
    m_CopiesToRecord.push_back(item->versionedFileName()); // in the journal at the end of this frame
    const int32_t needed = static_cast<int32_t>(m_NeedCopyItemList.size());
    if (m_StateDisplayer) {
        m_StateDisplayer->RefreshResUpdateCopyFilesProgress(needed, m_CopyCompeletedCount, Clamp32(m_CopyTotalSize),
                                                            Clamp32(m_CopyCompeletedSize));
    }
    m_FileCopierDict.erase(item->versionedFileName());
    engine::Debug::Log(engine::Format("【√√√】Copy item completed! countProgress: {0}/{1}, sizeProgress: {2}/{3}",
                                      m_CopyCompeletedCount, needed, m_CopyCompeletedSize, m_CopyTotalSize));
    if (m_CopyStartedIndex < needed) CopyAndThenDoNext();
}

} // namespace vela
