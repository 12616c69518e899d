/*
 * Builds a complete resource version from an authoring tree: bundles, the bundle manifest, the
 * asset-to-bundle table, raw files and the version manifest that lists them. BuildVersion plans
 * the tree and prepares the output folder, then WriteVersion passes each stored file through
 * VersionFiles, which names it and records its entry. The version manifest comes last because it
 * needs all the entries, and its signature follows because it covers the finished file. If writing
 * fails, the output folder is emptied or removed and the exception goes on.
 */
#include "tools/respack/VersionBuilder.h"

#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/AssetBundleWriter.h"
#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "framework/assets/EncryptUtility.h"
#include "framework/assets/CodeSignature.h"
#include "framework/assets/HotModuleSignature.h"
#include "framework/assets/IntegrityUtility.h"
#include "framework/core/Config.h"
#include "framework/verupdate/VersionedRes.h"
#include "framework/verupdate/VersionedResManifestSignature.h"
#include "framework/verupdate/VersionedResManifestTxt.h"
#include "framework/verupdate/VersionedResSummary.h"
#include "tools/respack/AuthoringTree.h"
#include "tools/respack/PackError.h"
#include "tools/respack/PackPaths.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace respack {

namespace {

engine::Bytes ReadSource(const std::string& path) {
    try {
        return engine::File::ReadAllBytes(path);
    } catch (const engine::IOError& e) {
        throw PackError("cannot read " + path + ": " + e.what());
    }
}

// Leaves `dir` empty and there; true when it had to be made.
bool PrepareOutDir(const std::string& dir, bool clean) {
    std::error_code ec;
    if (fs::exists(dir, ec)) {
        if (!fs::is_directory(dir)) throw PackError("the output " + dir + " is not a folder");
        // An existing folder that is empty is accepted without --clean. Otherwise only its
        // contents are removed; the folder itself stays, which is why false is returned.
        if (!fs::is_empty(dir)) {
            if (!clean) throw PackError("the output folder " + dir + " is not empty (use --clean to empty it)");
            for (auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
        }
        return false;
    }
    engine::Directory::CreateDirectory(dir);
    return true;
}

// After a failed build: the output folder as it was found, empty or not there,
// so that the next run needs no --clean and nothing half-built is taken for a version.
void UndoOutDir(const std::string& dir, bool made) {
    std::error_code ec;
    if (made) {
        // Errors go into ec and are ignored, so that a failed removal does not take the place of
        // the exception that ended the build.
        fs::remove_all(dir, ec);
        return;
    }
    for (auto& entry : fs::directory_iterator(dir, ec)) fs::remove_all(entry.path(), ec);
}

// Collects the stored files of the version, each written once under its versioned name.
class VersionFiles {
public:
    // The folder must already exist, as PrepareOutDir sees to.
    explicit VersionFiles(std::string outDir) : m_outDir(std::move(outDir)) {}

    // Expects the bytes exactly as they will lie on disk, so encrypted ones for raw files: the
    // size, MD5 and CRC32 in the entry describe the stored form, not the source.
    void Add(const std::string& filePath, const engine::Bytes& stored) {
        // The entry holds its size as int32_t, so 2147483647 bytes is the most that fits; a larger
        // size would be cut by the cast below.
        if (stored.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
            throw PackError(filePath + " is larger than a manifest can describe (2 GiB)");
        if (!m_paths.insert(filePath).second) throw PackError("name clash: two files would be stored as " + filePath);
        std::string md5 = vela::IntegrityUtility::CalcMD5(stored);
        auto entry = std::make_shared<vela::VersionedRes>(filePath, static_cast<int32_t>(stored.size()), md5,
                                                          vela::IntegrityUtility::CalcCrc32(stored));
        std::string target = m_outDir + "/" + entry->versionedFileName();
        // A different path may lead to a versioned name that is already there. The file is then
        // left alone, but the path still gets its own entry.
        if (!engine::File::Exists(target)) engine::File::WriteAllBytes(target, stored);
        m_entries.push_back(entry);
    }

    std::vector<std::shared_ptr<vela::VersionedRes>> SortedEntries() const {
        auto sorted = m_entries;
        // Paths are unique through m_paths, so the order is fully determined and does not depend
        // on the order of the Add calls.
        std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a->filePath() < b->filePath(); });
        return sorted;
    }

private:
    std::string m_outDir;
    std::set<std::string> m_paths;
    std::vector<std::shared_ptr<vela::VersionedRes>> m_entries;
};

engine::Bytes BuildBundle(const BundlePlan& plan) {
    engine::AssetBundleWriter writer(plan.abName);
    // The order of the plan has to be kept: atlases come last because they name sprites added
    // before them.
    for (const auto& asset : plan.assets) {
        try {
            writer.Add(asset.assetName, asset.kind, ReadSource(asset.sourcePath));
        } catch (const engine::Exception& e) {
            throw PackError("bundle \"" + plan.name + "\": " + asset.sourcePath + " is not a valid " + asset.kind + ": " +
                            e.what());
        }
    }
    return writer.ToBytes();
}

// Records which bundles each bundle depends on, using the final lower-cased names. The result is a
// bundle of its own that holds just this manifest.
engine::Bytes BuildManifestBundle(const std::vector<BundlePlan>& bundles) {
    std::vector<engine::AssetBundleManifest::BundleDependencies> deps;
    for (const auto& b : bundles) deps.push_back({b.abName, b.dependencies});
    std::shared_ptr<engine::AssetBundleManifest> manifest;
    try {
        manifest = engine::AssetBundleManifest::Build(vela::Config::kABManifestAssetName, deps);
    } catch (const engine::Exception& e) {
        throw PackError(std::string("bundle dependencies: ") + e.what());
    }
    engine::AssetBundleWriter writer(vela::Config::kABManifestABName);
    writer.AddManifest(vela::Config::kABManifestAssetName, *manifest);
    return writer.ToBytes();
}

// "loadPath;abName;assetPath" per bundled asset, by load path.
engine::Bytes BuildAsset2ABTable(const std::vector<BundlePlan>& bundles) {
    // Keyed by load path across all bundles, because an asset is asked for by that path alone. The
    // map sorts the lines and also shows a duplicate: two bundles that both hold "UI/a.png" are
    // refused.
    std::map<std::string, std::string> lines;
    for (const auto& b : bundles) {
        for (const auto& a : b.assets) {
            std::string line = a.loadPath + ";" + b.abName + ";" + a.assetName;
            if (!lines.emplace(a.loadPath, line).second) throw PackError("name clash: two assets are loaded by " + a.loadPath);
        }
    }
    std::string text;
    for (auto& [path, line] : lines) {
        // The line break goes between records only, so the table has no empty last line; without
        // any assets the text is empty.
        if (!text.empty()) text += "\n";
        text += line;
    }
    return engine::Bytes(text.begin(), text.end());
}

// Writes the stored files and the manifest into the prepared output folder.
BuiltVersion WriteVersion(const PackDescription& description, const BuildOptions& options, const TreePlan& plan) {
    BuiltVersion built;
    // A file that no bundle takes does not fail the build; it is only reported.
    for (const auto& file : plan.unbundled) built.warnings.push_back("not in any bundle, left out: " + file);

    VersionFiles files(options.outDir);
    // Used for the table, the raw files and the module signatures. Bundles are added as the writer
    // made them, without this step.
    auto encrypt = [&](const engine::Bytes& plain) {
        return vela::EncryptUtility::AesEncrypt(plain, options.aesKey, options.aesIV);
    };
    const std::string bundlesDir = vela::Config::kAssetBundlesDirName;
    for (const auto& bundle : plan.bundles) files.Add(bundlesDir + "/" + bundle.abName, BuildBundle(bundle));
    files.Add(bundlesDir + "/" + vela::Config::kABManifestABName, BuildManifestBundle(plan.bundles));

    const std::string rawDir = vela::Config::kRawFilesDirName;
    // Takes its path before the raw files are added, so a raw file of the tree with the same
    // lower-cased path ends in the name clash error of Add.
    files.Add(rawDir + "/" + AsciiLower(vela::Config::kAsset2ABTxtRelPath), encrypt(BuildAsset2ABTable(plan.bundles)));
    for (const auto& raw : plan.rawFiles) {
        engine::Bytes plain = ReadSource(raw.sourcePath);
        if (raw.hotModule) {
            // The signature covers the module's plain bytes: what the shell loads after decryption.
            engine::Bytes signature = vela::CodeSignature::Sign(*options.signingKey, plain);
            // The signature becomes an entry of its own in the manifest, beside the module it
            // belongs to. The key can be dereferenced above because BuildVersion refuses hot
            // modules without one.
            files.Add(rawDir + "/" + AsciiLower(vela::HotModuleSignaturePath(raw.loadPath)), encrypt(signature));
        }
        files.Add(raw.manifestPath, encrypt(plain));
    }

    // The manifest: the summary line, then the entries by path, written through
    // the table so that the file reads back exactly as built.
    int32_t buildTime = description.buildTime.value_or(options.now);
    // When the description gives no build time, options.now serves twice, as the build time and as
    // the last field. Taking the time from the options keeps the clock out of this code.
    vela::VersionedResSummary summary(description.branch, description.vcsHash, description.platform, buildTime,
                                      description.channel, description.appVersion, description.resVersion, options.now);
    std::string text = summary.CombineLine();
    for (const auto& entry : files.SortedEntries()) {
        text += '\n';
        text += entry->CombineLine();
        built.files.push_back({entry->filePath(), entry->versionedFileName(), entry->size()});
        // Sums the sizes of the entries; the version manifest and its signature are not entries
        // and are not counted.
        built.totalBytes += entry->size();
    }
    vela::VersionedResManifestTxt manifest;
    manifest.ReadFromContent(text);
    // Written after the stored files, so the manifest does not exist before the files it lists.
    built.manifestPath = options.outDir + "/" + vela::Config::kVersionedResManifestTxtName;
    manifest.WriteToPath(built.manifestPath);
    if (options.signingKey) {
        // The player installs a version only under a manifest signed with the modules' key.
        engine::Bytes signature = vela::CodeSignature::Sign(*options.signingKey, engine::File::ReadAllBytes(built.manifestPath));
        // Signed over the bytes read back from disk, so it matches the file as written, line ends
        // included. It is stored unencrypted beside the manifest and is not listed in it, and it
        // is made even when the tree has no hot modules.
        engine::File::WriteAllBytes(vela::VersionedResManifestSignatureName(built.manifestPath), signature);
    }
    return built;
}

} // namespace

// Planning and the key check run before the output folder is touched, so a mistake in the tree or
// a missing key does not cost the contents that --clean would remove.
BuiltVersion BuildVersion(const PackDescription& description, const BuildOptions& options) {
    TreePlan plan = PlanTree(options.treeDir, description);
    bool hasHotModules = std::any_of(plan.rawFiles.begin(), plan.rawFiles.end(), [](auto& r) { return r.hotModule; });
    if (hasHotModules && !options.signingKey)
        throw PackError("the tree has hot modules under RawFiles/" + std::string(vela::Config::kHotDllDirName) +
                        "/, which must be signed: give --signing-key (make one with: respack keygen)");

    // Stays outside the try block: when the folder is refused, for instance because it is not
    // empty, UndoOutDir must not run and delete what is in it.
    const bool madeOutDir = PrepareOutDir(options.outDir, options.clean);
    try {
        return WriteVersion(description, options, plan);
    } catch (...) {
        // Catches every kind of exception, not just PackError, since I/O errors from writing are
        // not translated here; the rethrow passes the original on to the caller.
        UndoOutDir(options.outDir, madeOutDir);
        throw;
    }
}

} // namespace respack
