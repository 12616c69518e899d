#include "framework/verupdate/ResUpdater.h"

#include "engine/core/Completion.h"
#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "engine/core/FileWorkers.h"
#include "engine/core/FlushGroup.h"
#include "framework/core/Config.h"
#include "framework/verupdate/VerUpdatePathUtility.h"
#include "framework/verupdate/detail/WorkListFiles.h"

#include <cerrno>
#include <cstring>

// The work-list store: each phase's list ("DownloadList.txt", "CopyList.txt")
// is written whole when its phase starts and ends, whatever its outcome, on a
// file worker, flushed to the disk after the files it names; every completion
// in between is appended to the list's journal (WorkListJournal), which a
// later run replays. A download is recorded once a flush pass has made it
// durable (ResUpdaterDownloads.cpp); a copy at the end of the frame that saw
// it end, the copy journal flushed after every kSaveManifestEveryCompletedNum
// completions.

namespace vela {

namespace detail {

template <class List>
std::unique_ptr<List> ReadPreviousWorkList(const std::string& path) {
    if (!engine::File::Exists(path)) return nullptr;
    auto list = std::make_unique<List>();
    try {
        list->ReadFromPath(path);
    } catch (const engine::Exception& e) {
        engine::Debug::LogWarning("The previous work list cannot be read and is ignored: " + path + " (" + e.what() + ")");
        return nullptr;
    }
    WorkListJournal::Replay(*list, path);
    return list;
}

template std::unique_ptr<DownloadListTxt> ReadPreviousWorkList<DownloadListTxt>(const std::string& path);
template std::unique_ptr<CopyListTxt> ReadPreviousWorkList<CopyListTxt>(const std::string& path);

} // namespace detail

namespace {

// A file worker's part of a work-list save: 0, or the OS error code.
int WriteWorkListDurably(const std::string& path, const std::string& text, const std::string& syncDir) {
    try {
        if (!syncDir.empty() && engine::Directory::Exists(syncDir)) engine::Directory::Sync(syncDir);
        const std::string dir = engine::Path::GetDirectoryName(path);
        if (!dir.empty() && !engine::Directory::Exists(dir)) engine::Directory::CreateDirectory(dir);
        engine::File::WriteAllBytes(path, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                    engine::Durability::Flushed);
        // The list now holds every completion of the journal.
        engine::File::Delete(WorkListJournal::PathFor(path));
        return 0;
    } catch (const engine::IOError& e) {
        return e.code() != 0 ? e.code() : EIO;
    }
}

} // namespace

// On a file worker, flushed to the disk; `syncDir` is flushed first, so the
// files the list names are durable before it.
template <class List>
engine::FrameTask ResUpdater::SaveWorkList(List& list, const std::string& path, std::string syncDir) {
    engine::Completion<int> written; // the OS code of the write, or 0
    try {
        std::string text = list.ComposeText(path);
        engine::FileWorkers::Run([path, text = std::move(text), syncDir = std::move(syncDir)] {
            return WriteWorkListDurably(path, text, syncDir);
        }, [written](int code) { written.Set(code); });
    } catch (const engine::Exception& e) {
        engine::Debug::LogError("The work list cannot be written, the resource update ends: " + path + " (" + e.what() + ")");
        if (!m_WorkListWriteFailed) m_FailureReason = "the work list cannot be written: " + path;
        m_WorkListWriteFailed = true;
        m_WorkListWriteCode = EIO;
        co_return;
    }
    if (const int code = co_await written; code != 0) {
        engine::Debug::LogError("The work list cannot be written, the resource update ends: " + path + " (" +
                                std::strerror(code) + ")");
        if (!m_WorkListWriteFailed) m_FailureReason = "the work list cannot be written: " + path;
        m_WorkListWriteFailed = true;
        m_WorkListWriteCode = code;
    }
}

template engine::FrameTask ResUpdater::SaveWorkList<DownloadListTxt>(DownloadListTxt& list, const std::string& path,
                                                                     std::string syncDir);
template engine::FrameTask ResUpdater::SaveWorkList<CopyListTxt>(CopyListTxt& list, const std::string& path,
                                                                 std::string syncDir);

void ResUpdater::SaveWorkLists() {
    // The journals already hold every completion; writing the lists whole here
    // (the process is stopping, no frame waits for it) folds them in. The
    // journals stay: completions may still come before the process ends.
    auto save = [](auto& list, const std::string& path) {
        try {
            list.WriteToPath(path);
        } catch (const engine::Exception& e) {
            engine::Debug::LogWarning("The work list cannot be written, its journal is kept: " + path + " (" + e.what() + ")");
        }
    };
    if (m_DownloadListComputed) save(m_NewDownloadListTxt, VerUpdatePathUtility::downloadListTxtPath());
    if (m_CopyListComputed) save(m_NewCopyListTxt, VerUpdatePathUtility::copyListTxtPath());
}

int ResUpdater::AppendToJournal(WorkListJournal& journal, const std::vector<std::string>& names) {
    if (int code = journal.Append(names)) {
        engine::Debug::LogError("The work-list journal cannot be written, the resource update ends: " + journal.path() +
                                " (" + std::strerror(code) + ")");
        if (!m_WorkListWriteFailed) m_FailureReason = "the work-list journal cannot be written: " + journal.path();
        m_WorkListWriteFailed = true;
        m_WorkListWriteCode = code;
        return code;
    }
    return 0;
}

void ResUpdater::FlushJournalOnWorker(const WorkListJournal& journal, const std::string& fileDir,
                                      std::function<void()> ended) {
    // Through its own descriptor, after `fileDir` (where the completed files
    // were renamed into place): a failure there costs at most a transfer
    // again after a power cut, never the run.
    // One worker flushes them in that order; a directory that is not there
    // (or any other failure) only makes the flush count for less.
    engine::FlushGroup group;
    if (!fileDir.empty()) group.Add(fileDir);
    try {
        group.Add(journal.OpenForFlush());
    } catch (const engine::IOError&) {
        if (ended) ended();
        return;
    }
    std::move(group).Run(
        [ended = std::move(ended)](int) {
            if (ended) ended();
        },
        1);
}

// At the end of every frame of the copy phase, and as it ends. Every
// kSaveManifestEveryCompletedNum copies the journal is flushed on a file
// worker, after the hot-update directory (one flush at a time).
void ResUpdater::RecordCopies() {
    if (m_CopiesToRecord.empty()) return;
    m_CopiesRecorded += static_cast<int32_t>(m_CopiesToRecord.size());
    const int code = AppendToJournal(*m_CopyJournal, m_CopiesToRecord);
    m_CopiesToRecord.clear();
    if (code != 0) {
        m_CopyItemErrorType = CopyFileErrorType::IOError;
        m_CopyItemErrorCode = code;
        return;
    }
    // Every kSaveManifestEveryCompletedNum copies, the journal is flushed,
    // but never while a flush of it runs: each costs the file system a commit
    // of its journal that the links in the directory wait for, so on a slow
    // disk one flush covers all that came meanwhile.
    if (m_CopiesRecorded - m_CopiesFlushed >= kSaveManifestEveryCompletedNum && !m_CopyJournalFlushRunning) {
        m_CopyJournalFlushRunning = true;
        m_CopiesFlushed = m_CopiesRecorded;
        std::weak_ptr<char> alive = m_Alive;
        FlushJournalOnWorker(*m_CopyJournal, Config::hotUpdateResDir(), [this, alive] {
            if (!alive.expired()) m_CopyJournalFlushRunning = false;
        });
    }
}

} // namespace vela
