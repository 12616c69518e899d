/*
 * Fetch loads the manifests that the configured resource mode allows, chooses one as current, and
 * returns its version with the app version. The two TryLoad methods fill the package and stored
 * members, and the choice is kept in a third member that shares ownership with one of them. The
 * getters answer from these members, so they have nothing to give until Fetch has run. Which
 * member the current pointer equals later decides how the entries are marked.
 */
#include "framework/verupdate/VerUpdateCurInfoFetcher.h"

#include "engine/assets/AppPackage.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "framework/core/AppConfig.h"
#include "framework/core/Config.h"
#include "framework/platform/AndroidUtil.h"
#include "framework/verupdate/VerUpdatePathUtility.h"
#include "framework/verupdate/VersionText.h"

#include <unordered_set>

namespace vela {

namespace {

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

// The package-relative form of a path inside the package: "MyRes/VersionedResManifest.txt".
std::string PackageRelativePath(const std::string& path) {
    // The trailing "/" makes the prefix end at a directory border: with root "/a/b/",
    // "/a/b/MyRes/x.txt" becomes "MyRes/x.txt", while "/a/bc/x.txt" does not match.
    const std::string root = engine::Application::streamingAssetsPath() + "/";
    if (path.compare(0, root.size(), root) == 0) return path.substr(root.size());
    // For a path outside that root only the file name is kept and placed under the resource root
    // directory; its other directories are dropped.
    return std::string(Config::kResRootDirName) + "/" + engine::Path::GetFileName(path);
}

} // namespace

CurVerInfo VerUpdateCurInfoFetcher::Fetch() {
    auto appConfig = AppConfig::Instance();
    switch (appConfig->resUseMode) {
    // No manifest is read in this mode, so on a first Fetch there is no current manifest and
    // curResVersion keeps its default.
    case ResUseMode::EditorAsset:
        break;
    case ResUseMode::OnlyBuiltIn:
        if (CheckBuiltInResType(appConfig->builtInResType) == BuiltInResType::Versioned) {
            TryLoadBuiltInVersionedResManifest();
        }
        break;
    case ResUseMode::AllowHotUpdate:
        if (CheckBuiltInResType(appConfig->builtInResType) == BuiltInResType::Versioned) {
            TryLoadBuiltInVersionedResManifest();
        }
        // Read whatever the package kind is, so an app whose package has no versioned manifest can
        // still run on a stored one.
        TryLoadPersistentVersionedResManifest();
        break;
    default:
        CheckResUseMode(appConfig->resUseMode); // raises
        throw engine::NotSupportedException("resUseMode " + std::to_string(static_cast<int>(appConfig->resUseMode)));
    }

    if (m_BuiltInVersionedResManifestTxt && m_PersistentVersionedResManifestTxt) {
        const std::string& persistent = m_PersistentVersionedResManifestTxt->GetSummary()->resVersion();
        const std::string& builtIn = m_BuiltInVersionedResManifestTxt->GetSummary()->resVersion();
        // With stored 1.2.9 and package 1.3.0 the result is negative and the package wins, as
        // after installing a newer app; stored 1.10.0 against package 1.9.9 is positive, since
        // components compare as numbers.
        m_CurVersionedResManifestTxt = VersionText::Compare(persistent, builtIn) >= 0
                                           ? m_PersistentVersionedResManifestTxt
                                           : m_BuiltInVersionedResManifestTxt;
    } else if (m_PersistentVersionedResManifestTxt) {
        m_CurVersionedResManifestTxt = m_PersistentVersionedResManifestTxt;
    } else {
        m_CurVersionedResManifestTxt = m_BuiltInVersionedResManifestTxt;
    }

    CurVerInfo info;
    info.curAppVersion = appConfig->appVersion;
    if (m_CurVersionedResManifestTxt) info.curResVersion = m_CurVersionedResManifestTxt->GetSummary()->resVersion();
    return info;
}

std::shared_ptr<VersionedResSummary> VerUpdateCurInfoFetcher::GetCurVersionedResSummary() {
    if (!m_CurVersionedResManifestTxt) return nullptr;
    return m_CurVersionedResManifestTxt->GetSummary();
}

// Sets isBuiltIn on the entries of the current manifest before handing out its list, so callers
// should take the list from here to get the marks. Null when there is no current manifest.
std::shared_ptr<VersionedResManifestTxt::ResList> VerUpdateCurInfoFetcher::GetCurVersionedResList() {
    if (!m_CurVersionedResManifestTxt) return nullptr;
    const auto& list = m_CurVersionedResManifestTxt->GetResList();
    // Compares the pointers, not the versions: when both manifests carry the same version, only
    // identity tells which one Fetch chose.
    if (m_CurVersionedResManifestTxt == m_PersistentVersionedResManifestTxt) {
        if (!m_BuiltInVersionedResManifestTxt) {
            for (auto& res : *list) res->isBuiltIn(false);
        } else {
            // An entry whose content also ships in the package is read from there.
            std::unordered_set<std::string> builtInNames;
            for (auto& res : *m_BuiltInVersionedResManifestTxt->GetResList()) builtInNames.insert(res->versionedFileName());
            // Matching goes by versioned file name: if the package lists a1.bundle and the stored
            // manifest lists a1.bundle and b2.bundle, the first is marked true and the second
            // false.
            for (auto& res : *list) res->isBuiltIn(builtInNames.count(res->versionedFileName()) > 0);
        }
    } else {
        for (auto& res : *list) res->isBuiltIn(true);
    }
    return list;
}

// Hands out the package's list whichever manifest is current and sets no marks; null when no
// package manifest was loaded.
std::shared_ptr<VersionedResManifestTxt::ResList> VerUpdateCurInfoFetcher::GetBuiltInVersionedResList() {
    return m_BuiltInVersionedResManifestTxt ? m_BuiltInVersionedResManifestTxt->GetResList() : nullptr;
}

void VerUpdateCurInfoFetcher::TryLoadBuiltInVersionedResManifest() {
    // Inside an installed package the file is reached through the package's
    // assets, by its path relative to the package root.
    const std::string relative = PackageRelativePath(VerUpdatePathUtility::builtInVersionedResManifestPath());
    engine::Debug::Log("builtInVersionedResManifestPath: " + relative);
    engine::Bytes bytes;
    if (engine::Application::platform() == engine::RuntimePlatform::Android) {
        const bool exists = AndroidUtil::ExistsFile(relative);
        engine::Debug::Log(std::string("AndroidUtil.ExistsFile: ") + TrueFalse(exists));
        if (!exists) return;
        bytes = AndroidUtil::GetBytes(relative);
    } else {
        // The desktop player reads the same package (a directory or a zip) directly.
        const bool exists = engine::AppPackage::Exists(relative);
        engine::Debug::Log(std::string("AppPackage.Exists: ") + TrueFalse(exists));
        if (!exists) return;
        bytes = engine::AppPackage::Read(relative);
    }
    auto manifest = std::make_shared<VersionedResManifestTxt>();
    manifest->ReadFromBytes(bytes); // a damaged package manifest is an error of the build: raised
    m_BuiltInVersionedResManifestTxt = std::move(manifest);
}

void VerUpdateCurInfoFetcher::TryLoadPersistentVersionedResManifest() {
    const std::string& path = VerUpdatePathUtility::persistentVersionedResManifestPath();
    engine::Debug::Log("persistentVersionedResManifestPath: " + path);
    const bool exists = engine::File::Exists(path);
    engine::Debug::Log(std::string("File.Exists: ") + TrueFalse(exists));
    if (!exists) return;
    auto manifest = std::make_shared<VersionedResManifestTxt>();
    try {
        manifest->ReadFromPath(path);
    } catch (const engine::Exception& e) {
        engine::Debug::LogWarning("the stored version manifest is treated as absent, it cannot be read: " + path +
                                  ": " + e.what());
        // Clears what an earlier Fetch may have loaded, so that a file damaged since then does not
        // leave the old manifest in the choice.
        m_PersistentVersionedResManifestTxt = nullptr;
        return;
    }
    const std::string& resVersion = manifest->GetSummary()->resVersion();
    // Checked here because Fetch passes this text to VersionText::Compare, which raises for
    // anything that is not a version text.
    if (!VersionText::IsValid(resVersion)) {
        engine::Debug::LogWarning("the stored version manifest is treated as absent, its resVersion \"" + resVersion +
                                  "\" is not a version text: " + path);
        m_PersistentVersionedResManifestTxt = nullptr;
        return;
    }
    m_PersistentVersionedResManifestTxt = std::move(manifest);
}

} // namespace vela
