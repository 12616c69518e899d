#include "tools/respack/PackageInstaller.h"

#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "framework/core/AppConfig.h"
#include "framework/core/Config.h"
#include "framework/core/ResUseMode.h"
#include "tools/respack/PackError.h"
#include "tools/respack/VersionFolder.h"

#include <nlohmann/json.hpp>

#include <set>

namespace respack {

namespace {

// Marks the package's configuration record as holding versioned resources.
bool MarkRecordVersioned(const std::string& packageDir) {
    const std::string path = packageDir + "/Resources/" + vela::AppConfig::kAppConfigFile + vela::AppConfig::kSuffix;
    if (!engine::File::Exists(path)) return false;
    nlohmann::ordered_json record = nlohmann::ordered_json::parse(engine::File::ReadAllText(path), nullptr, false);
    if (record.is_discarded() || !record.is_object() || record.value("type", "") != "AppConfig" ||
        !record.contains("data") || !record["data"].is_object())
        throw PackError("the package's configuration record is not an AppConfig record: " + path);
    record["data"]["builtInResType"] = static_cast<int>(vela::BuiltInResType::Versioned);
    engine::File::WriteAllText(path, record.dump(2) + "\n");
    return true;
}

} // namespace

InstalledVersion InstallIntoPackage(const std::string& versionDir, const std::string& packageDir) {
    VersionFolder folder = VersionFolder::Open(versionDir);
    if (!engine::Directory::Exists(packageDir)) throw PackError("the package folder does not exist: " + packageDir);
    InstalledVersion out;
    out.resDir = packageDir + "/" + vela::Config::kResRootDirName;
    try {
        if (engine::Directory::Exists(out.resDir)) engine::Directory::Delete(out.resDir, true);
        engine::Directory::CreateDirectory(out.resDir);
        std::set<std::string> copied;
        for (const auto& entry : *folder.manifest->GetResList()) {
            if (!copied.insert(entry->versionedFileName()).second) continue;
            engine::File::Copy(folder.FilePath(*entry), out.resDir + "/" + entry->versionedFileName(), true);
            ++out.files;
        }
        engine::File::Copy(folder.manifestPath, out.resDir + "/" + vela::Config::kVersionedResManifestTxtName, true);
        ++out.files;
        out.appConfigUpdated = MarkRecordVersioned(packageDir);
    } catch (const engine::IOError& e) {
        throw PackError(std::string("cannot install into the package: ") + e.what());
    }
    return out;
}

} // namespace respack
