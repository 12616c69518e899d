#include "framework/verupdate/ResUpdater.h"

#include "engine/core/Application.h"
#include "engine/core/Completion.h"
#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "engine/core/FileWorkers.h"
#include "engine/core/LogText.h"
#include "framework/assets/HotModuleSignature.h"
#include "framework/core/Config.h"
#include "framework/platform/AndroidUtil.h"
#include "framework/verupdate/ResFileCheck.h"
#include "framework/verupdate/detail/ResUpdaterFiles.h"

#include <optional>

// Verify and install: every new file checked again before the run counts as a
// success, and the obsolete files deleted once the target manifest is installed.

namespace vela {

using detail::HotUpdatePath;
using detail::SpreadOverFileWorkers;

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
    engine::Completion<Deleted> outcome;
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
        [outcome](Deleted deleted) { outcome.Set(std::move(deleted)); });
    const Deleted& deleted = co_await outcome;
    for (const std::string& path : deleted.paths) engine::Debug::Log("【×××】Delete item... : " + path);
    // An obsolete file left behind wastes space but breaks nothing.
    for (const std::string& failure : deleted.failures)
        engine::Debug::LogWarning("The obsolete file cannot be deleted: " + failure);
}

} // namespace vela
