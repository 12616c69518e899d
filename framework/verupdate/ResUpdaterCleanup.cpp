#include "framework/verupdate/ResUpdater.h"

#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "framework/core/Config.h"
#include "framework/verupdate/BackgroundDeletes.h"
#include "framework/verupdate/VerUpdatePathUtility.h"

#include <filesystem>
#include <unistd.h>

// Clean-up of what earlier runs left: temporary siblings in the hot-update
// directory (as a run starts), files in the cache that this run does not need
// (partial or whole downloads of earlier runs toward other versions, when the
// download list is computed), and cache directories that a Clear moved aside
// (deleted on a file worker through BackgroundDeletes, which the exit waits for).

namespace vela {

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

std::string ResUpdater::ClearedPrefix() { return engine::Path::GetFileName(Config::tempCacheResDir()) + ".cleared-"; }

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
            bool moved = true;
            try {
                engine::File::Move(dir, aside);
            } catch (const engine::IOError&) {
                moved = false;
            }
            if (moved) {
                DeleteOnFileWorker(aside);
            } else {
                engine::Directory::Delete(dir, true);
            }
        }
    } catch (const engine::IOError& e) {
        engine::Debug::LogWarning(std::string("The temporary cache directory cannot be deleted: ") + e.what());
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

} // namespace vela
