/*
 * Replaces the built-in resources of an app package with the contents of a version folder. The
 * version folder, the package folder and the configuration record are checked first, and the
 * package is changed only after that. Then come the stored files, the manifest and, when there is
 * a record, its resource type. I/O failures during the changes come out as PackError.
 */
#include "tools/respack/PackageInstaller.h"

#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "framework/core/AppConfig.h"
#include "framework/core/Config.h"
#include "framework/core/ResUseMode.h"
#include "tools/respack/PackError.h"
#include "tools/respack/PackPaths.h"
#include "tools/respack/VersionFolder.h"

#include <nlohmann/json.hpp>

#include <set>

namespace respack {

namespace {

std::string RecordPath(const std::string& packageDir) {
    return packageDir + "/Resources/" + vela::AppConfig::kAppConfigFile + vela::AppConfig::kSuffix;
}

// The package's configuration record; null when the package has none.
nlohmann::ordered_json ReadRecord(const std::string& path) {
    if (!engine::File::Exists(path)) return nullptr;
    // With exceptions turned off, bad JSON gives a discarded value, so it meets the same refusal
    // as a record of the wrong shape. The ordered type keeps the fields in their order when the
    // record is written back.
    nlohmann::ordered_json record = nlohmann::ordered_json::parse(engine::File::ReadAllText(path), nullptr, false);
    if (record.is_discarded() || !record.is_object() || record.value("type", "") != "AppConfig" ||
        !record.contains("data") || !record["data"].is_object())
        throw PackError("the package's configuration record is not an AppConfig record: " + path);
    return record;
}

// Refuses a channel that differs only in case (that one would fail in the
// field); warns of another channel (publish --channel can serve it).
void CheckChannel(const nlohmann::ordered_json& record, const std::string& path, const std::string& versionChannel,
                  std::vector<std::string>& warnings) {
    // A record without a channel text has nothing to compare and passes without a warning.
    if (!record["data"].contains("channel") || !record["data"]["channel"].is_string()) return;
    const std::string channel = record["data"]["channel"].get<std::string>();
    if (channel == versionChannel) return;
    // The exact match has already returned, so equality in lower case means that only the case
    // differs: "gp" against "GP" throws, while "gp" against "dev" just warns.
    if (AsciiLower(channel) == AsciiLower(versionChannel))
        throw PackError("the package's AppConfig channel \"" + channel + "\" (" + path + ") differs from the version's \"" +
                        versionChannel + "\" only in case: players would find the offer but not the files; write the same "
                        "name in both");
    warnings.push_back("the package's AppConfig channel \"" + channel + "\" is not the version's \"" + versionChannel +
                       "\": publish the version for it with --channel " + channel);
}

} // namespace

InstalledVersion InstallIntoPackage(const std::string& versionDir, const std::string& packageDir) {
    VersionFolder folder = VersionFolder::Open(versionDir);
    if (!engine::Directory::Exists(packageDir)) throw PackError("the package folder does not exist: " + packageDir);
    InstalledVersion out;
    const std::string recordPath = RecordPath(packageDir);
    // Read and checked before the old resources are deleted, so a record that is refused leaves
    // the package as it was.
    nlohmann::ordered_json record = ReadRecord(recordPath);
    if (!record.is_null()) CheckChannel(record, recordPath, folder.manifest->GetSummary()->channel(), out.warnings);
    out.resDir = packageDir + "/" + vela::Config::kResRootDirName;
    try {
        // The whole folder goes, not just the files about to be replaced; otherwise files of the
        // former version would stay beside the new ones.
        if (engine::Directory::Exists(out.resDir)) engine::Directory::Delete(out.resDir, true);
        engine::Directory::CreateDirectory(out.resDir);
        std::set<std::string> copied;
        for (const auto& entry : *folder.manifest->GetResList()) {
            // Manifest entries may share one stored file. It is copied and counted once, so three
            // entries with two distinct names give two files, plus one for the manifest.
            if (!copied.insert(entry->versionedFileName()).second) continue;
            engine::File::Copy(folder.FilePath(*entry), out.resDir + "/" + entry->versionedFileName(), true);
            ++out.files;
        }
        engine::File::Copy(folder.manifestPath, out.resDir + "/" + vela::Config::kVersionedResManifestTxtName, true);
        ++out.files;
        // The record is marked as holding versioned resources; other fields stay as they are.
        if (!record.is_null()) {
            // Done last, after the files and the manifest are in place, so the record does not
            // announce versioned resources that a failed copy left out.
            record["data"]["builtInResType"] = static_cast<int>(vela::BuiltInResType::Versioned);
            engine::File::WriteAllText(recordPath, record.dump(2) + "\n");
            out.appConfigUpdated = true;
        }
    } catch (const engine::IOError& e) {
        throw PackError(std::string("cannot install into the package: ") + e.what());
    }
    return out;
}

} // namespace respack
