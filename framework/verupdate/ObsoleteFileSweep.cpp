/*
 * Deletes files directly in one directory that are not to be kept and logs the outcome. Start
 * hands SweepDirectory to BackgroundDeletes; the Swept record carries the counts and failures from
 * the worker to the ending callback, which logs them and then calls ended. One file's failure is
 * recorded and the sweep goes on, while a failed listing ends it.
 */
#include "framework/verupdate/ObsoleteFileSweep.h"

#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "engine/core/LogText.h"
#include "framework/core/Config.h"
#include "framework/verupdate/BackgroundDeletes.h"

#include <memory>

namespace vela {

namespace {

struct Swept {
    int removed = 0;
    int64_t bytes = 0;
    std::vector<std::string> failures;
};

// The worker's part: what went, what could not.
Swept SweepDirectory(const std::string& dir, const std::unordered_set<std::string>& keep) {
    Swept swept;
    std::vector<std::string> files;
    try {
        // A directory that does not exist gives an empty result, not a failure.
        if (!engine::Directory::Exists(dir)) return swept;
        files = engine::Directory::GetFiles(dir);
    } catch (const engine::IOError& e) {
        swept.failures.push_back(e.what());
        return swept;
    }
    for (const std::string& path : files) {
        const std::string name = engine::Path::GetFileName(path);
        if (keep.count(name) || name == Config::kVersionedResManifestTxtName || engine::File::IsTempSiblingName(name)) continue;
        try {
            // The size is read before the delete, as it cannot be read afterwards, and it is
            // counted only once the delete has succeeded.
            const int64_t size = engine::File::Length(path);
            engine::File::Delete(path);
            ++swept.removed;
            swept.bytes += size;
        } catch (const engine::IOError& e) {
            swept.failures.push_back(e.what());
        }
    }
    return swept;
}

} // namespace

void ObsoleteFileSweep::Start(std::string dir, std::unordered_set<std::string> keep, std::function<void(int)> ended) {
    // The worker function fills it and the callback reads it after that function has ended, so it
    // has no lock.
    auto swept = std::make_shared<Swept>();
    BackgroundDeletes::Run(
        [dir, keep = std::move(keep), swept] {
            *swept = SweepDirectory(dir, keep);
            return std::string();
        },
        [dir, swept, ended = std::move(ended)](const std::string& error) {
            if (swept->removed > 0)
                engine::Debug::Log("Removed " + std::to_string(swept->removed) + " files (" + std::to_string(swept->bytes) +
                                   " bytes) that no installed manifest names from " + dir);
            // An obsolete file left behind wastes room but breaks nothing; the next sweep tries again.
            constexpr size_t kFailuresLogged = 5;
            // With 8 failures, 5 get a line of their own and one more line says that 3 are left.
            for (size_t i = 0; i < swept->failures.size() && i < kFailuresLogged; ++i)
                engine::Debug::LogWarning("An obsolete file cannot be removed: " + engine::QuoteForLog(swept->failures[i]));
            if (swept->failures.size() > kFailuresLogged)
                engine::Debug::LogWarning(std::to_string(swept->failures.size() - kFailuresLogged) +
                                          " more obsolete files cannot be removed from " + dir);
            if (!error.empty()) engine::Debug::LogWarning("The sweep of " + dir + " stopped: " + engine::QuoteForLog(error));
            if (ended) ended(swept->removed);
        });
}

} // namespace vela
