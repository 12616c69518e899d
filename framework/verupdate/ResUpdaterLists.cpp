#include "framework/verupdate/ResUpdater.h"

#include "engine/core/Debug.h"
#include "engine/core/File.h"
#include "framework/core/Config.h"
#include "framework/verupdate/ResFileCheck.h"
#include "framework/verupdate/VerUpdatePathUtility.h"
#include "framework/verupdate/detail/ResUpdaterFiles.h"
#include "framework/verupdate/detail/WorkListFiles.h"

// The download list and the copy list of a run, made from the new files, with
// what an earlier run completed (and what is whole on disk) taken over.

namespace vela {

using detail::CachePath;
using detail::FlushFiles;
using detail::HotUpdatePath;
using detail::ListCacheFiles;
using detail::ListHotUpdateFileNames;
using detail::ReadPreviousWorkList;
using detail::SpreadOverFileWorkers;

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
    // The files reused from what the player holds are in place, checked.
    for (const std::string& name : m_KeptInPlace)
        if (auto* item = dict.Find(name)) (*item)->MarkAsCompleted();
    std::unordered_set<std::string> recorded;
    if (auto previous = ReadPreviousWorkList<DownloadListTxt>(path)) {
        for (const auto& [key, previousItem] : *previous->GetDict()) {
            auto* item = dict.Find(key);
            if (!item || !previousItem->completed() || (*item)->completed()) continue;
            candidates->push_back({*item, *NewEntry(key), true});
            recorded.insert(key);
        }
    }
    for (const std::string& file : ListCacheFiles()) {
        const std::string name = engine::Path::GetFileName(file);
        auto* item = dict.Find(name);
        if (item && !recorded.count(name) && !(*item)->completed()) candidates->push_back({*item, *NewEntry(name), false});
    }
    for (const std::string& name : ListHotUpdateFileNames())
        if (auto* item = dict.Find(name); item && !(*item)->completed())
            candidates->push_back({*item, *NewEntry(name), false, true});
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

} // namespace vela
