#include "framework/verupdate/ResUpdater.h"

#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "engine/core/FileWorkers.h"
#include "engine/core/Format.h"
#include "engine/core/LogText.h"
#include "engine/core/Time.h"
#include "engine/net/TransferRateWatch.h"
#include "framework/core/Config.h"
#include "framework/platform/AndroidUtil.h"
#include "framework/assets/HotModuleSignature.h"
#include "framework/verupdate/BackgroundDeletes.h"
#include "framework/verupdate/ResFileCheck.h"
#include "framework/verupdate/VerUpdatePathUtility.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace vela {

namespace {

const char* BoolText(bool value) { return value ? "True" : "False"; }

int32_t Clamp32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
}

std::string CachePath(const std::string& versionedFileName) {
    return engine::Path::Combine(Config::tempCacheResDir(), versionedFileName);
}

std::string HotUpdatePath(const std::string& versionedFileName) {
    return engine::Path::Combine(Config::hotUpdateResDir(), versionedFileName);
}

// Whether a file is there with the given size; never throws.
bool FileHasSize(const std::string& path, int64_t size) {
    try {
        return engine::File::Exists(path) && engine::File::Length(path) == size;
    } catch (const engine::Exception&) {
        return false;
    }
}

// The entries of a list indexed by versioned file name, the first of a name winning, in list order.
std::vector<std::shared_ptr<VersionedRes>> IndexByName(const ResUpdater::ResList& list,
                                                      std::unordered_set<std::string>& names) {
    std::vector<std::shared_ptr<VersionedRes>> indexed;
    for (const auto& entry : list) {
        if (entry && names.insert(entry->versionedFileName()).second) indexed.push_back(entry);
    }
    return indexed;
}

// The nearest existing directory at or above `path`, for asking its file system.
std::string ExistingAncestor(std::string path) {
    while (!path.empty() && !engine::Directory::Exists(path)) {
        std::string parent = engine::Path::GetDirectoryName(path);
        if (parent == path) break;
        path = parent;
    }
    return path.empty() ? "." : path;
}

// Reads a previous work list with the completions of its journal; none (with
// a warning) when it is missing or cannot be read.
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

// Runs work(i) for every i below `count`, spread over the file workers (a disk
// serves concurrent requests far better than one after another); resumes in
// the frame after the last ended. `work` runs on the workers: it may touch
// only what it owns, and each i only its own slot of a result.
void SpreadOverFileWorkers(size_t count, std::function<void(size_t)> work, std::function<void()> ended,
                           size_t workers = engine::FileWorkers::kWorkerCount) {
    if (count == 0) {
        ended();
        return;
    }
    auto pending = std::make_shared<size_t>(0);
    auto shared = std::make_shared<const std::function<void(size_t)>>(std::move(work));
    auto last = std::make_shared<std::function<void()>>(std::move(ended));
    const size_t slices = std::min<size_t>(count, workers);
    for (size_t slice = 0; slice < slices; ++slice) {
        ++*pending;
        engine::FileWorkers::Run(
            [shared, slice, slices, count] {
                for (size_t i = slice; i < count; i += slices) (*shared)(i);
                return true;
            },
            [pending, last](bool) {
                if (--*pending == 0) (*last)();
            });
    }
}

engine::FrameTask SpreadOverFileWorkers(size_t count, std::function<void(size_t)> work) {
    if (count == 0) co_return;
    auto ended = std::make_shared<bool>(false);
    SpreadOverFileWorkers(count, std::move(work), [ended] { *ended = true; });
    engine::WaitUntil done{[ended] { return *ended; }};
    co_await done;
}

// The full paths of the files in the temporary cache; none when it cannot be listed.
std::vector<std::string> ListCacheFiles() {
    try {
        if (engine::Directory::Exists(Config::tempCacheResDir())) return engine::Directory::GetFiles(Config::tempCacheResDir());
    } catch (const engine::IOError& e) {
        engine::Debug::LogWarning(std::string("The temporary cache cannot be listed: ") + e.what());
    }
    return {};
}

// The names of the files in the hot-update directory; none when it cannot be listed.
std::vector<std::string> ListHotUpdateFileNames() {
    std::vector<std::string> names;
    try {
        if (engine::Directory::Exists(Config::hotUpdateResDir()))
            for (const std::string& path : engine::Directory::GetFiles(Config::hotUpdateResDir()))
                names.push_back(engine::Path::GetFileName(path));
    } catch (const engine::IOError& e) {
        engine::Debug::LogWarning(std::string("The hot-update directory cannot be listed: ") + e.what());
    }
    return names;
}

// Flushes a file's data, or a directory's entries, to the disk: 0 or the OS error code.
int FlushPath(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int code = ::fdatasync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return code;
}

// The first nonzero code of `codes`, or 0.
int FirstError(const std::vector<int>& codes) {
    for (int code : codes)
        if (code != 0) return code;
    return 0;
}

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

ResUpdater::ResUpdater() : m_Alive(std::make_shared<char>()) {
    m_NewDownloadListTxt.Init();
    m_NewCopyListTxt.Init();
}

ResUpdater::~ResUpdater() {
    m_Alive.reset();
    RemoveCopyRecordHook();
    CancelTransfers();
}

void ResUpdater::RemoveCopyRecordHook() {
    if (m_CopyRecordHook < 0) return;
    engine::Engine::Instance().RemoveFrameHook(m_CopyRecordHook);
    m_CopyRecordHook = -1;
}

void ResUpdater::Init(std::shared_ptr<ResList> curVersionedResList, std::shared_ptr<ResList> targetVersionedResList,
                      IResUpdateErrorAlerter* errorAlerter, std::shared_ptr<IVerUpdateStateDisplayer> stateDisplayer) {
    m_CurVersionedResList = std::move(curVersionedResList);
    m_TargetVersionedResList = std::move(targetVersionedResList);
    m_ErrorAlerter = errorAlerter;
    m_StateDisplayer = std::move(stateDisplayer);
}

bool ResUpdater::IsSafeVersionedFileName(const std::string& name) {
    if (!VersionedRes::IsPlainFileName(name) || name.front() == '.') return false;
    // Names the updater gives its own files beside the resources: an entry so
    // named would be taken for a partial download, a work list's journal or a
    // temporary file of a killed run (and removed as one).
    auto lowerCase = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    };
    const std::string lower = lowerCase(name);
    const std::string part = FileDownloader::PartialPathOf("");
    if (lower.size() >= part.size() && lower.compare(lower.size() - part.size(), part.size(), part) == 0) return false;
    static const std::string journals[] = {lowerCase(WorkListJournal::PathFor(Config::kDownloadListTxtName)),
                                           lowerCase(WorkListJournal::PathFor(Config::kCopyListTxtName))};
    for (const std::string& journal : journals)
        if (lower == journal) return false;
    return !engine::File::IsTempSiblingName(lower);
}

engine::FrameTask ResUpdater::DoStart() {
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
    if (!CheckVersionedFileNames()) {
        SetFailure("a manifest entry names no plain file");
        co_return;
    }

    RemoveStaleTempFiles();
    co_await CalcDifference();
    co_await CheckKeptFiles();
    PlanTransfers();
    co_await CalcDownloadList();
    if (m_WorkListWriteFailed) co_return;
    if (!CheckFreeSpace()) {
        SetFailure("not enough free space");
        co_return;
    }
    if (!CheckWritable()) co_return;

    if (m_StateDisplayer) m_StateDisplayer->RefreshVerUpdatePhase(VerUpdatePhase::DownloadFileList);
    m_TransferPhase = VerUpdatePhase::DownloadFileList;
    co_await DoDownloadList();
    m_TransferPhase.reset();
    if (m_WorkListWriteFailed) co_return;
    if (m_DownloadCompeletedCount < static_cast<int32_t>(m_NeedDowloadItemList.size())) {
        SetFailure(m_DownloadItemErrorType != DownloadFileErrorType::None
                       ? engine::Format("{0} {1} for {2}", DownloadFileErrorTypeName(m_DownloadItemErrorType),
                                        m_DownloadItemErrorCode, m_DownloadItemErrorName) +
                             (m_DownloadItemErrorDetail.empty() ? std::string() : ": " + m_DownloadItemErrorDetail)
                   : (m_DownloadStallBytes == 0
                          ? engine::Format("no data came for {0} seconds", m_DownloadWaitTimeout)
                          : engine::Format("the downloads trickled: {0} bytes came in the last {1} seconds, less than {2} "
                                           "bytes a second",
                                           m_DownloadStallBytes,
                                           m_DownloadWaitTimeout * engine::TransferRateWatch::kWindowsPerRateWindow,
                                           m_MinDownloadBytesPerSecond)) +
                         (m_DownloadStallDetail.empty() ? std::string() : " (the last attempt: " + m_DownloadStallDetail + ")"));
        co_return;
    }

    co_await CalcCopyList();
    if (m_WorkListWriteFailed) co_return;

    if (m_StateDisplayer) m_StateDisplayer->RefreshVerUpdatePhase(VerUpdatePhase::CopyFileList);
    m_TransferPhase = VerUpdatePhase::CopyFileList;
    co_await DoCopyList();
    m_TransferPhase.reset();
    if (m_WorkListWriteFailed) co_return;
    if (m_CopyCompeletedCount < static_cast<int32_t>(m_NeedCopyItemList.size())) {
        SetFailure(engine::Format("copy {0} {1} for {2}", CopyFileErrorTypeName(m_CopyItemErrorType), m_CopyItemErrorCode,
                                  m_CopyItemErrorName));
        co_return;
    }

    // Obsolete files stay until the target manifest is installed (DoDeleteUnused).
    bool verified = false;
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

std::string ResUpdater::ClearedPrefix() { return engine::Path::GetFileName(Config::tempCacheResDir()) + ".cleared-"; }

void ResUpdater::Clear() {
    CancelTransfers();
    DeleteCacheDirectory();
    m_NewList.clear();
    m_ObsoleteList.clear();
    m_NewDownloadListTxt.Init();
    m_NeedDowloadItemList.clear();
    m_NewCopyListTxt.Init();
    m_NeedCopyItemList.clear();
}

void ResUpdater::DeleteCacheDirectory() {
    const std::string& dir = Config::tempCacheResDir();
    try {
        if (engine::Directory::Exists(dir)) {
            // Moved aside at once and deleted on a file worker: the directory is
            // gone for everybody now, but its thousands of files do not hold up
            // a frame. A process that stops first leaves the moved directory
            // for the next start (RemoveClearedCaches).
            static int cleared = 0;
            const std::string aside = engine::Path::Combine(
                engine::Path::GetDirectoryName(dir),
                ClearedPrefix() + std::to_string(::getpid()) + "-" + std::to_string(++cleared));
            if (::rename(dir.c_str(), aside.c_str()) == 0) {
                DeleteOnFileWorker(aside);
            } else {
                engine::Directory::Delete(dir, true);
            }
        }
    } catch (const engine::IOError& e) {
        engine::Debug::LogWarning(std::string("The temporary cache directory cannot be deleted: ") + e.what());
    }
}

bool ResUpdater::CheckVersionedFileNames() const {
    bool safe = true;
    auto check = [&](const std::shared_ptr<ResList>& list, const char* which) {
        if (!list) return;
        for (const auto& entry : *list) {
            if (!entry) continue;
            if (!IsSafeVersionedFileName(entry->versionedFileName())) {
                engine::Debug::LogError(engine::Format(
                    "Refusing the resource update: the {0} manifest entry \"{1}\" has the versioned file name \"{2}\", "
                    "which is not a plain file name",
                    which, entry->filePath(), entry->versionedFileName()));
                safe = false;
            }
        }
    };
    check(m_TargetVersionedResList, "target");
    check(m_CurVersionedResList, "current");
    return safe;
}

engine::FrameTask ResUpdater::CalcDifference() {
    m_NewList.clear();
    m_ObsoleteList.clear();
    std::unordered_set<std::string> targetNames;
    std::vector<std::shared_ptr<VersionedRes>> target =
        m_TargetVersionedResList ? IndexByName(*m_TargetVersionedResList, targetNames) : std::vector<std::shared_ptr<VersionedRes>>{};
    if (!m_CurVersionedResList) {
        m_NewList = std::move(target);
    } else {
        std::unordered_set<std::string> curNames;
        std::vector<std::shared_ptr<VersionedRes>> cur = IndexByName(*m_CurVersionedResList, curNames);
        for (const auto& entry : target)
            if (!curNames.count(entry->versionedFileName())) m_NewList.push_back(entry);
        for (const auto& entry : cur)
            if (!targetNames.count(entry->versionedFileName())) m_ObsoleteList.push_back(entry);
    }
    m_NewByName.clear();
    for (const auto& entry : m_NewList) m_NewByName.emplace(entry->versionedFileName(), entry);
    co_await engine::NextFrame{};
}

engine::FrameTask ResUpdater::CheckKeptFiles() {
    if (!m_CurVersionedResList || !m_TargetVersionedResList) co_return;
    // The installed files that the target keeps under their names, except
    // those read from the package: each must still be the file its name
    // gives (an earlier build installed files on their CRC-32 alone, which
    // anyone can match). Read on the file workers.
    std::unordered_map<std::string, std::shared_ptr<VersionedRes>> targetByName;
    for (const auto& entry : *m_TargetVersionedResList)
        if (entry) targetByName.emplace(entry->versionedFileName(), entry);
    struct Kept {
        std::shared_ptr<VersionedRes> entry;
        std::string path;
    };
    auto kept = std::make_shared<std::vector<Kept>>();
    std::unordered_set<std::string> seen;
    int64_t bytes = 0;
    for (const auto& cur : *m_CurVersionedResList) {
        if (!cur || cur->isBuiltIn() || !seen.insert(cur->versionedFileName()).second) continue;
        auto target = targetByName.find(cur->versionedFileName());
        if (target == targetByName.end() || m_NewByName.count(cur->versionedFileName())) continue;
        kept->push_back({target->second, HotUpdatePath(cur->versionedFileName())});
        bytes += target->second->size();
    }
    if (kept->empty()) co_return;
    auto problems = std::make_shared<std::vector<std::optional<std::string>>>(kept->size());
    std::function<void(size_t)> check = [kept, problems](size_t i) {
        // A kept file that is not there is left as it is, as the version in force has it.
        struct stat st {};
        if (::lstat((*kept)[i].path.c_str(), &st) != 0 && errno == ENOENT) return;
        (*problems)[i] = ResFileCheck::ContentProblem((*kept)[i].path, *(*kept)[i].entry);
    };
    engine::FrameTask checked = SpreadOverFileWorkers(kept->size(), std::move(check));
    co_await checked;
    int refused = 0;
    for (size_t i = 0; i < kept->size(); ++i) {
        if (!(*problems)[i]) continue;
        // Fetched and copied over again like a new file; until then the installed version is as it was.
        const auto& entry = (*kept)[i].entry;
        engine::Debug::LogWarning("The installed file " + (*kept)[i].path + " for \"" + engine::QuoteForLog(entry->filePath()) +
                                  "\" is fetched again: " + *(*problems)[i]);
        m_NewList.push_back(entry);
        m_NewByName.emplace(entry->versionedFileName(), entry);
        ++refused;
    }
    engine::Debug::Log(engine::Format("Installed files kept by the update checked: {0} ({1} bytes), {2} to fetch again",
                                      kept->size(), bytes, refused));
}

template <class List>
engine::FrameTask ResUpdater::SaveWorkList(List& list, const std::string& path, std::string syncDir) {
    struct Saved {
        bool ended = false;
        int code = 0;
    };
    auto saved = std::make_shared<Saved>();
    try {
        std::string text = list.ComposeText(path);
        engine::FileWorkers::Run([path, text = std::move(text), syncDir = std::move(syncDir)] {
            return WriteWorkListDurably(path, text, syncDir);
        }, [saved](int code) {
            saved->code = code;
            saved->ended = true;
        });
        engine::WaitUntil written{[saved] { return saved->ended; }};
        co_await written;
    } catch (const engine::Exception& e) {
        saved->code = EIO;
        engine::Debug::LogError("The work list cannot be written, the resource update ends: " + path + " (" + e.what() + ")");
        if (!m_WorkListWriteFailed) m_FailureReason = "the work list cannot be written: " + path;
        m_WorkListWriteFailed = true;
        m_WorkListWriteCode = saved->code;
        co_return;
    }
    if (saved->code != 0) {
        engine::Debug::LogError("The work list cannot be written, the resource update ends: " + path + " (" +
                                std::strerror(saved->code) + ")");
        if (!m_WorkListWriteFailed) m_FailureReason = "the work list cannot be written: " + path;
        m_WorkListWriteFailed = true;
        m_WorkListWriteCode = saved->code;
    }
}

engine::FrameTask ResUpdater::FlushFiles(std::vector<std::string> paths, int& code) {
    code = 0;
    auto files = std::make_shared<const std::vector<std::string>>(std::move(paths));
    auto codes = std::make_shared<std::vector<int>>(files->size());
    // Named, not temporaries of the co_await: g++ 12 destroys those twice.
    std::function<void(size_t)> flush = [files, codes](size_t i) { (*codes)[i] = FlushPath((*files)[i]); };
    engine::FrameTask flushed = SpreadOverFileWorkers(files->size(), std::move(flush));
    co_await flushed;
    code = FirstError(*codes);
}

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
    auto paths = std::make_shared<std::vector<std::string>>();
    for (const auto& item : *items) paths->push_back(CachePath(item->versionedFileName()));
    paths->push_back(Config::tempCacheResDir());
    auto codes = std::make_shared<std::vector<int>>(paths->size());
    std::weak_ptr<char> alive = m_Alive;
    // On half the workers: the others stay free for the transfers' own
    // completions, which must not wait behind a slow flush.
    SpreadOverFileWorkers(
        paths->size(), [paths, codes](size_t i) { (*codes)[i] = FlushPath((*paths)[i]); },
        [this, alive, items, codes] {
            if (!alive.expired()) OnDownloadsFlushed(*items, FirstError(*codes));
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
    int fd = ::open(journal.path().c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        if (ended) ended();
        return;
    }
    engine::FileWorkers::Run(
        [fd, fileDir] {
            try {
                if (!fileDir.empty() && engine::Directory::Exists(fileDir)) engine::Directory::Sync(fileDir);
            } catch (const engine::IOError&) {
            }
            return ::fdatasync(fd) + ::close(fd);
        },
        [ended = std::move(ended)](int) {
            if (ended) ended();
        });
}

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

engine::FrameTask ResUpdater::CalcDownloadList() {
    m_NewDownloadListTxt.Init();
    auto& dict = *m_NewDownloadListTxt.GetDict();
    for (const auto& entry : m_NewList) {
        dict.Add(entry->versionedFileName(),
                 std::make_shared<DowloadItem>(entry->versionedFileName(), entry->size(), entry->crc32()));
    }
    const std::string& path = VerUpdatePathUtility::downloadListTxtPath();
    // A completed download is trusted only while its file is still in the
    // cache, unchanged. A whole file in the cache that no list recorded (a run
    // stopped between its rename and the flush that records it) is taken too
    // when it passes the content check, after a flush. The files are read on
    // the file workers.
    // A new file that is in the hot-update directory already, under its
    // versioned name (the installed manifest was lost, or a copy list), is
    // kept when it passes the content check: neither downloaded nor copied.
    struct Candidate {
        std::shared_ptr<DowloadItem> item;
        VersionedRes entry;
        bool recorded;
        bool inHotDir = false;
    };
    auto candidates = std::make_shared<std::vector<Candidate>>();
    std::unordered_set<std::string> recorded;
    if (auto previous = ReadPreviousWorkList<DownloadListTxt>(path)) {
        for (const auto& [key, previousItem] : *previous->GetDict()) {
            auto* item = dict.Find(key);
            if (!item || !previousItem->completed()) continue;
            candidates->push_back({*item, *NewEntry(key), true});
            recorded.insert(key);
        }
    }
    for (const std::string& file : ListCacheFiles()) {
        const std::string name = engine::Path::GetFileName(file);
        auto* item = dict.Find(name);
        if (item && !recorded.count(name)) candidates->push_back({*item, *NewEntry(name), false});
    }
    for (const std::string& name : ListHotUpdateFileNames())
        if (auto* item = dict.Find(name)) candidates->push_back({*item, *NewEntry(name), false, true});
    auto matches = std::make_shared<std::vector<char>>(candidates->size());
    std::function<void(size_t)> check = [candidates, matches](size_t i) {
        const Candidate& c = (*candidates)[i];
        const std::string& name = c.item->versionedFileName();
        (*matches)[i] = ResFileCheck::Matches(c.inHotDir ? HotUpdatePath(name) : CachePath(name), c.entry) ? 1 : 0;
    };
    engine::FrameTask checked = SpreadOverFileWorkers(candidates->size(), std::move(check));
    co_await checked;
    std::vector<std::string> unrecorded;
    for (size_t i = 0; i < candidates->size(); ++i) {
        const Candidate& c = (*candidates)[i];
        const std::string cached = CachePath(c.item->versionedFileName());
        if (c.inHotDir) {
            if ((*matches)[i]) {
                c.item->MarkAsCompleted();
                m_KeptInPlace.insert(c.item->versionedFileName());
            }
            continue;
        }
        if ((*matches)[i]) {
            c.item->MarkAsCompleted();
            if (!c.recorded) unrecorded.push_back(cached);
        } else if (c.recorded) {
            engine::Debug::Log("The downloaded file is missing or has changed, it is downloaded again: " + cached);
        }
    }
    if (!unrecorded.empty()) {
        engine::Debug::Log("Downloaded files found whole in the cache: " + std::to_string(unrecorded.size()));
        for (const std::string& file : unrecorded) m_FlushedDownloads.insert(engine::Path::GetFileName(file));
        int flushCode = 0;
        unrecorded.push_back(Config::tempCacheResDir());
        co_await FlushFiles(std::move(unrecorded), flushCode);
        if (flushCode != 0) {
            // Then they are not taken: the list below must name durable files only.
            for (size_t i = 0; i < candidates->size(); ++i) {
                const Candidate& c = (*candidates)[i];
                if (c.recorded || c.inHotDir || !(*matches)[i] || m_KeptInPlace.count(c.item->versionedFileName())) continue;
                c.item->MarkAsDownloading();
                m_FlushedDownloads.erase(c.item->versionedFileName());
            }
        }
    }
    if (!m_KeptInPlace.empty())
        engine::Debug::Log("New files already in the hot-update directory, kept: " + std::to_string(m_KeptInPlace.size()));
    RemoveStaleCacheFiles();
    co_await SaveWorkList(m_NewDownloadListTxt, path, std::string());
    if (m_WorkListWriteFailed) co_return;
    m_DownloadListComputed = true;
    co_await engine::NextFrame{};
}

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

bool ResUpdater::CheckFreeSpace() {
    int64_t downloadBytes = 0;
    for (const auto& [key, item] : *m_NewDownloadListTxt.GetDict())
        if (!item->completed()) downloadBytes += item->size();
    // One pass over the hot-update directory instead of a look-up per new
    // file: as an update begins most are not there, and a look-up of a
    // missing name reads the directory (thousands of them took milliseconds).
    std::optional<std::unordered_set<std::string>> present{std::in_place}; // none when the directory cannot be listed
    try {
        if (engine::Directory::Exists(Config::hotUpdateResDir())) // (a first update makes it)
            for (const std::string& path : engine::Directory::GetFiles(Config::hotUpdateResDir()))
                present->insert(engine::Path::GetFileName(path));
    } catch (const engine::Exception&) {
        present.reset(); // asked file by file below
    }
    int64_t copyBytes = 0;
    for (const auto& entry : m_NewList) {
        const std::string& name = entry->versionedFileName();
        if ((present && present->count(name) == 0) || !FileHasSize(HotUpdatePath(name), entry->size())) copyBytes += entry->size();
    }
    if (downloadBytes == 0 && copyBytes == 0) return true;

    struct Need {
        std::string dir;
        int64_t bytes;
    };
    std::vector<Need> needs;
    try {
        std::string cacheDir = ExistingAncestor(Config::tempCacheResDir());
        std::string hotDir = ExistingAncestor(Config::hotUpdateResDir());
        struct stat cacheStat {}, hotStat {};
        bool sameFileSystem = ::stat(cacheDir.c_str(), &cacheStat) == 0 && ::stat(hotDir.c_str(), &hotStat) == 0 &&
                              cacheStat.st_dev == hotStat.st_dev;
        if (sameFileSystem) {
            // A copy is a hard link to its cache file where the file system
            // makes them (see CopyAndThenDoNext): it takes no data blocks.
            needs.push_back({cacheDir, downloadBytes + (copyBytes > 0 && CopiesAreLinks() ? 0 : copyBytes)});
        } else {
            needs.push_back({cacheDir, downloadBytes});
            needs.push_back({hotDir, copyBytes});
        }
        bool fits = true;
        for (const auto& need : needs) {
            int64_t free = engine::Directory::FreeSpace(need.dir);
            if (need.bytes > free) {
                engine::Debug::LogError(engine::Format(
                    "Not enough free space for the resource update: {0} bytes needed in {1}, {2} bytes free", need.bytes,
                    need.dir, free));
                fits = false;
            }
        }
        if (!fits) {
            m_DownloadItemErrorType = DownloadFileErrorType::IOError;
            m_DownloadItemErrorCode = ENOSPC;
        }
        return fits;
    } catch (const engine::IOError& e) {
        engine::Debug::LogWarning(std::string("The free space cannot be checked: ") + e.what());
        return true;
    }
}

bool ResUpdater::CopiesAreLinks() {
    // Asked of the file systems themselves: a probe file in the cache, linked
    // into the hot-update directory, as the copies will be.
    const std::string probe = CachePath(".link-check");
    const std::string link = HotUpdatePath(".link-check");
    bool linked = false;
    try {
        engine::Directory::CreateDirectory(Config::tempCacheResDir());
        engine::Directory::CreateDirectory(Config::hotUpdateResDir());
        engine::File::WriteAllBytes(probe, nullptr, 0);
        linked = engine::File::Link(probe, link);
    } catch (const engine::IOError&) {
        linked = false; // then the copies are counted as copies
    }
    for (const std::string& path : {link, probe}) {
        try {
            engine::File::Delete(path);
        } catch (const engine::IOError&) {
        }
    }
    return linked;
}

bool ResUpdater::CheckWritable() {
    bool downloads = false;
    for (const auto& [key, item] : *m_NewDownloadListTxt.GetDict()) downloads = downloads || !item->completed();
    struct Dir {
        const std::string& path;
        const char* what;
        bool needed;
    } dirs[] = {{Config::tempCacheResDir(), "temporary cache", downloads}, {Config::hotUpdateResDir(), "hot-update", !m_NewList.empty()}};
    for (const Dir& dir : dirs) {
        if (!dir.needed) continue;
        const std::string probe = engine::Path::Combine(dir.path, ".write-check");
        try {
            engine::Directory::CreateDirectory(dir.path);
            engine::File::WriteAllBytes(probe, nullptr, 0);
            engine::File::Delete(probe);
        } catch (const engine::IOError& e) {
            const int code = e.code() != 0 ? e.code() : EIO;
            m_DownloadItemErrorType = DownloadFileErrorType::IOError;
            m_DownloadItemErrorCode = code;
            engine::Debug::LogError(std::string("The ") + dir.what + " directory cannot be written: " + e.what());
            SetFailure(engine::Format("the {0} directory {1} cannot be written (IOError {2})", dir.what, dir.path, code));
            return false;
        }
    }
    return true;
}

namespace {

// Deletes the files directly in `dir` whose names `remove` picks, logging each; never throws.
template <class Pick>
void RemoveFilesIn(const std::string& dir, const char* what, Pick remove, const std::string& logPrefix) {
    std::vector<std::string> files;
    try {
        if (!engine::Directory::Exists(dir)) return;
        files = engine::Directory::GetFiles(dir);
    } catch (const engine::IOError& e) {
        engine::Debug::LogWarning(std::string("The ") + what + " cannot be listed: " + e.what());
        return;
    }
    for (const std::string& file : files) {
        const std::string name = engine::Path::GetFileName(file);
        if (!remove(name)) continue;
        try {
            engine::File::Delete(engine::Path::Combine(dir, name));
            engine::Debug::Log(logPrefix + name);
        } catch (const engine::IOError& e) {
            engine::Debug::LogWarning(std::string("A stale file cannot be removed from the ") + what + ": " + e.what());
        }
    }
}

} // namespace

void ResUpdater::RemoveStaleTempFiles() {
    RemoveFilesIn(Config::hotUpdateResDir(), "hot-update directory",
                  [](const std::string& name) { return engine::File::IsTempSiblingName(name); },
                  "Removed a temporary file left by an earlier run: ");
    RemoveClearedCaches();
}

void ResUpdater::RemoveClearedCaches() {
    // Cache directories that a Clear moved aside and a stopped process did not
    // delete; one being deleted by this process is left to its worker.
    const std::string parent = engine::Path::GetDirectoryName(Config::tempCacheResDir());
    const std::string prefix = ClearedPrefix();
    std::error_code ec;
    for (std::filesystem::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) == 0 && it->is_directory(ec) && DeletesInProgress().insert(name).second)
            DeleteOnFileWorker(it->path().string());
    }
}

std::unordered_set<std::string>& ResUpdater::DeletesInProgress() {
    static std::unordered_set<std::string> names; // main thread only
    return names;
}

void ResUpdater::DeleteOnFileWorker(const std::string& dir) {
    DeletesInProgress().insert(engine::Path::GetFileName(dir));
    BackgroundDeletes::Run(
        [dir] {
            try {
                engine::Directory::Delete(dir, true);
                return std::string();
            } catch (const engine::IOError& e) {
                return std::string(e.what());
            }
        },
        [dir](const std::string& error) {
            DeletesInProgress().erase(engine::Path::GetFileName(dir));
            if (!error.empty()) engine::Debug::LogWarning("A cleared cache directory cannot be deleted: " + error);
        });
}

void ResUpdater::RemoveStaleCacheFiles() {
    const std::string& dir = Config::tempCacheResDir();
    std::unordered_set<std::string> keep{engine::Path::GetFileName(VerUpdatePathUtility::downloadListTxtPath()),
                                         engine::Path::GetFileName(VerUpdatePathUtility::copyListTxtPath()),
                                         engine::Path::GetFileName(VerUpdatePathUtility::targetVersionedResManifestTxtPath()),
                                         engine::Path::GetFileName(WorkListJournal::PathFor(VerUpdatePathUtility::downloadListTxtPath())),
                                         engine::Path::GetFileName(WorkListJournal::PathFor(VerUpdatePathUtility::copyListTxtPath()))};
    for (const auto& [key, item] : *m_NewDownloadListTxt.GetDict()) {
        keep.insert(key);
        keep.insert(FileDownloader::PartialPathOf(key));
        // A patch or compressed copy, whole or in part, is resumed like a file.
        if (auto plan = m_TransferPlans.find(key); plan != m_TransferPlans.end()) {
            keep.insert(plan->second.frame.fileName);
            keep.insert(FileDownloader::PartialPathOf(plan->second.frame.fileName));
        }
    }
    RemoveFilesIn(dir, "temporary cache", [&keep](const std::string& name) { return keep.count(name) == 0; },
                  "Removed from the temporary cache, no longer needed: ");
}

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

    // The three conditions as the last check found them. (A named awaitable:
    // g++ 12 destroys a temporary one of a co_await twice.) The stall rule:
    // no byte for the wait's window, or, over a window three times as long,
    // less than the minimum rate of all downloads together (a trickle ends the
    // phase like a stop does; the tail of the phase is held only to the bytes
    // it still needs).
    auto check = std::make_shared<std::array<bool, 3>>();
    auto rate = std::make_shared<engine::TransferRateWatch>(
        m_DownloadWaitTimeout * engine::TransferRateWatch::kWindowsPerRateWindow, m_MinDownloadBytesPerSecond);
    auto lastByte = std::make_shared<std::pair<uint64_t, double>>(0, engine::Time::time());
    auto stillToCome = [this](uint64_t bytes) {
        return static_cast<uint64_t>(std::max<int64_t>(m_DownloadTotalSize - static_cast<int64_t>(bytes), 0));
    };
    rate->Start(engine::Time::time(), 0, stillToCome(0));
    engine::WaitUntil downloadsEnded{[this, check, needed, rate, stillToCome, lastByte] {
        FlushCompletedDownloads(); // once a frame: a pass whose wait is over starts
        auto& [hasItemError, waitTimeout, complete] = *check;
        const double now = engine::Time::time();
        const uint64_t bytes = DownloadProgressBytes();
        if (bytes != m_LastDownloadProgressBytes) {
            m_LastDownloadProgressBytes = bytes;
            RefreshDownloadProgress(); // the bytes of files still arriving show too
        }
        if (bytes != lastByte->first) *lastByte = {bytes, now};
        hasItemError = m_DownloadItemErrorType != DownloadFileErrorType::None;
        const bool stopped = now - lastByte->second > m_DownloadWaitTimeout;
        const bool trickled = rate->Stalled(now, bytes, stillToCome(bytes));
        waitTimeout = stopped || trickled;
        if (waitTimeout) m_DownloadStallBytes = stopped ? 0 : rate->windowBytes();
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
        std::move(makeDownloader), Config::tempCacheResDir(), Config::hotUpdateResDir());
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

engine::FrameTask ResUpdater::CalcCopyList() {
    m_NewCopyListTxt.Init();
    auto& dict = *m_NewCopyListTxt.GetDict();
    for (const auto& entry : m_NewList) {
        auto item = std::make_shared<CopyItem>(entry->versionedFileName(), entry->size());
        if (m_KeptInPlace.count(entry->versionedFileName())) item->MarkAsCompleted(); // checked with the downloads
        dict.Add(entry->versionedFileName(), std::move(item));
    }
    const std::string& path = VerUpdatePathUtility::copyListTxtPath();
    // A completed copy is trusted only while its file is still in place,
    // unchanged. The files are read on the file workers, all at once.
    struct Candidate {
        std::shared_ptr<CopyItem> item;
        VersionedRes entry;
    };
    auto candidates = std::make_shared<std::vector<Candidate>>();
    if (auto previous = ReadPreviousWorkList<CopyListTxt>(path)) {
        for (const auto& [key, previousItem] : *previous->GetDict()) {
            auto* item = dict.Find(key);
            if (item && previousItem->completed() && !(*item)->completed()) candidates->push_back({*item, *NewEntry(key)});
        }
    }
    auto matches = std::make_shared<std::vector<char>>(candidates->size());
    std::function<void(size_t)> check = [candidates, matches](size_t i) {
        const Candidate& c = (*candidates)[i];
        (*matches)[i] = ResFileCheck::Matches(HotUpdatePath(c.item->versionedFileName()), c.entry) ? 1 : 0;
    };
    engine::FrameTask checked = SpreadOverFileWorkers(candidates->size(), std::move(check));
    co_await checked;
    for (size_t i = 0; i < candidates->size(); ++i) {
        const Candidate& c = (*candidates)[i];
        if ((*matches)[i]) {
            c.item->MarkAsCompleted();
        } else {
            engine::Debug::Log("The copied file is missing or has changed, it is copied again: " +
                               HotUpdatePath(c.item->versionedFileName()));
        }
    }
    co_await SaveWorkList(m_NewCopyListTxt, path, std::string());
    if (m_WorkListWriteFailed) co_return;
    m_CopyListComputed = true;
    co_await engine::NextFrame{};
}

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
    std::weak_ptr<char> alive = m_Alive;
    m_CopyRecordHook = engine::Engine::Instance().AddFrameHook(engine::FramePhase::EndOfFrame, [this, alive] {
        if (!alive.expired()) RecordCopies();
    });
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
    RemoveCopyRecordHook();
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

void ResUpdater::PlanTransfers() {
    m_TransferPlans.clear();
    if (!m_PatchIndex) return;
    // No patch or copy is fetched under a name that a resource of either
    // version is stored under in the cache or the hot-update directory.
    std::unordered_set<std::string> reserved;
    for (const auto* list : {m_TargetVersionedResList.get(), m_CurVersionedResList.get()})
        if (list)
            for (const auto& entry : *list)
                if (entry) reserved.insert(entry->versionedFileName());
    ResTransferPlanner planner(m_PatchIndex, m_CurVersionedResList.get(), std::move(reserved));
    int64_t wholeBytes = 0, plannedBytes = 0;
    std::unordered_set<std::string> frames; // two files of one content would share a compressed copy's name
    for (const auto& entry : m_NewList) {
        if (auto plan = planner.PlanFor(*entry); plan && frames.insert(plan->frame.fileName).second) {
            wholeBytes += entry->size();
            plannedBytes += plan->frame.size;
            m_TransferPlans.emplace(entry->versionedFileName(), std::move(*plan));
        }
    }
    engine::Debug::Log(engine::Format("New files to fetch as patches or compressed copies: {0} of {1} ({2} bytes for {3})",
                                      m_TransferPlans.size(), m_NewList.size(), plannedBytes, wholeBytes));
}

int64_t ResUpdater::PlannedTransferBytes(const std::string& versionedFileName) const {
    auto plan = m_TransferPlans.find(versionedFileName);
    return plan != m_TransferPlans.end() ? plan->second.frame.size : NewEntry(versionedFileName)->size();
}

const std::shared_ptr<VersionedRes>& ResUpdater::NewEntry(const std::string& versionedFileName) const {
    return m_NewByName.at(versionedFileName);
}

engine::FrameTask ResUpdater::VerifyNewFiles(bool& verified) {
    verified = false;
    std::unordered_map<std::string, std::shared_ptr<VersionedRes>> newByPath;
    for (const auto& entry : m_NewList) newByPath.emplace(entry->filePath(), entry);
    std::unordered_set<std::string> copiedNow;
    for (const auto& item : m_NeedCopyItemList) copiedNow.insert(item->versionedFileName());

    // Every file copied now is read back for its size, CRC-32 and MD5 on the file
    // workers, all at once; the few checks that need the build's settings
    // (hot modules, bundles) follow here, in list order.
    struct Expected {
        std::string path;
        VersionedRes entry;
    };
    auto expected = std::make_shared<std::vector<Expected>>();
    for (const auto& entry : m_NewList)
        if (copiedNow.count(entry->versionedFileName())) expected->push_back({HotUpdatePath(entry->versionedFileName()), *entry});
    auto problems = std::make_shared<std::vector<std::optional<std::string>>>(expected->size());
    std::function<void(size_t)> check = [expected, problems](size_t i) {
        (*problems)[i] = ResFileCheck::ContentProblem((*expected)[i].path, (*expected)[i].entry);
    };
    engine::FrameTask checked = SpreadOverFileWorkers(expected->size(), std::move(check));
    co_await checked;

    bool allGood = true;
    int64_t bytesThisFrame = 0;
    size_t next = 0;
    for (const auto& entry : m_NewList) {
        const std::string path = HotUpdatePath(entry->versionedFileName());
        std::optional<std::string> problem;
        // Files kept from an earlier run were checked when the copy list was read.
        const bool copied = copiedNow.count(entry->versionedFileName()) > 0;
        const std::optional<std::string>* contentProblem = copied ? &(*problems)[next++] : nullptr;
        if (contentProblem && *contentProblem) {
            problem = "it is not the file its manifest entry names: " + **contentProblem;
        } else if (IsHotModuleManifestPath(entry->filePath())) {
            problem = ResFileCheck::HotModuleProblem(*entry, Config::hotUpdateResDir(), newByPath);
            bytesThisFrame += entry->size();
        } else if (engine::Path::GetExtension(entry->filePath()) == Config::kAssetBundleExtension) {
            problem = ResFileCheck::BundleProblem(path);
            bytesThisFrame += entry->size();
        }
        if (problem) {
            engine::Debug::LogError("The resource update is not installed: the file " + path + " for \"" +
                                    engine::QuoteForLog(entry->filePath()) + "\" is refused, " + *problem);
            allGood = false;
            try {
                engine::File::Delete(path); // the next run copies (or downloads) it again
            } catch (const engine::IOError&) {
            }
        }
        // Large versions are checked over several frames.
        if (bytesThisFrame >= kVerifyBytesPerFrame) {
            bytesThisFrame = 0;
            co_await engine::NextFrame{};
        }
    }
    // Every bundle that the version's bundle manifest and asset-to-bundle
    // table name must be one of its entries, or every later start fails.
    if (allGood && m_TargetVersionedResList) {
        std::unordered_set<std::string> builtIn;
        if (m_CurVersionedResList)
            for (const auto& entry : *m_CurVersionedResList)
                if (entry && entry->isBuiltIn()) builtIn.insert(entry->versionedFileName());
        auto readFile = [&builtIn](const VersionedRes& entry) {
            const std::string& name = entry.versionedFileName();
            const std::string hot = HotUpdatePath(name);
            if (!builtIn.count(name) || engine::File::Exists(hot)) return engine::File::ReadAllBytes(hot);
            if (engine::Application::platform() == engine::RuntimePlatform::Android)
                return AndroidUtil::GetBytes(engine::Path::Combine(Config::kResRootDirName, name));
            return engine::File::ReadAllBytes(engine::Path::Combine(Config::builtInResDir(), name));
        };
        if (auto problem = ResFileCheck::MissingBundleProblem(*m_TargetVersionedResList, readFile)) {
            engine::Debug::LogError("The resource update is not installed: " + *problem);
            allGood = false;
        }
    }
    verified = allGood;
}

engine::FrameTask ResUpdater::DoDeleteUnused() {
    if (m_ObsoleteList.empty()) co_return;
    std::vector<std::string> paths;
    for (const auto& entry : m_ObsoleteList)
        if (!entry->isBuiltIn()) paths.push_back(HotUpdatePath(entry->versionedFileName()));
    // All on one file worker, one after another: deletions from many threads
    // at once would only wait for each other on the directory's lock (and a
    // thousand of them would hold up a frame on the main thread).
    struct Deleted {
        std::vector<std::string> paths;    // deleted, in list order
        std::vector<std::string> failures; // why the others could not be
    };
    auto outcome = std::make_shared<std::optional<Deleted>>();
    engine::FileWorkers::Run(
        [paths = std::move(paths)] {
            Deleted deleted;
            for (const std::string& path : paths) {
                if (!engine::File::Exists(path)) continue;
                try {
                    engine::File::Delete(path);
                    deleted.paths.push_back(path);
                } catch (const engine::IOError& e) {
                    deleted.failures.push_back(e.what());
                }
            }
            return deleted;
        },
        [outcome](Deleted deleted) { *outcome = std::move(deleted); });
    engine::WaitUntil ended{[outcome] { return outcome->has_value(); }};
    co_await ended;
    for (const std::string& path : (*outcome)->paths) engine::Debug::Log("【×××】Delete item... : " + path);
    // An obsolete file left behind wastes space but breaks nothing.
    for (const std::string& failure : (*outcome)->failures)
        engine::Debug::LogWarning("The obsolete file cannot be deleted: " + failure);
}

void ResUpdater::CancelTransfers() {
    auto downloaders = std::move(m_FileDownloaderDict);
    m_FileDownloaderDict.clear();
    for (auto& [name, downloader] : downloaders) downloader->Cancel();
    auto copiers = std::move(m_FileCopierDict);
    m_FileCopierDict.clear();
    for (auto& [name, copier] : copiers) copier->Cancel();
}

} // namespace vela
