#include "framework/verupdate/ResUpdater.h"

#include "engine/core/Debug.h"
#include "engine/core/File.h"
#include "engine/core/Format.h"
#include "engine/core/LogText.h"
#include "framework/verupdate/ResFileCheck.h"
#include "framework/verupdate/detail/ResUpdaterFiles.h"


// The difference of the two manifests by versioned file name: which target
// files are new, which current files are obsolete, and which installed files
// the target keeps but must fetch again.

namespace vela {

using detail::HotUpdatePath;
using detail::SpreadOverFileWorkers;

namespace {

// The entries of a list indexed by versioned file name, the first of a name winning, in list order.
std::vector<std::shared_ptr<VersionedRes>> IndexByName(const ResUpdater::ResList& list,
                                                      std::unordered_set<std::string>& names) {
    std::vector<std::shared_ptr<VersionedRes>> indexed;
    for (const auto& entry : list) {
        if (entry && names.insert(entry->versionedFileName()).second) indexed.push_back(entry);
    }
    return indexed;
}

} // namespace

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
    // those read from the package: each must still be the file its name gives
    // (its MD5, not only its CRC-32, which anyone can match), or it is fetched
    // again. Read on the file workers.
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
        if (!engine::File::NameTaken((*kept)[i].path)) return;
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

const std::shared_ptr<VersionedRes>& ResUpdater::NewEntry(const std::string& versionedFileName) const {
    return m_NewByName.at(versionedFileName);
}

} // namespace vela
