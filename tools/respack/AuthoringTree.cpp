/*
 * Works out what is to be packed from an authoring tree, without opening the files themselves.
 * PlanTree lists the raw files first, then the bundles described plus two standard ones, then
 * checks dependencies and collects the asset files that no bundle took. Stored names are
 * lower-cased, so maps keyed by those names catch sources that differ only in case. A conflict
 * throws PackError, and no partial plan is returned.
 */
#include "tools/respack/AuthoringTree.h"

#include "framework/assets/HotModuleSignature.h"
#include "framework/core/Config.h"
#include "tools/respack/PackError.h"
#include "tools/respack/PackPaths.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace respack {

namespace {

// Regular files under `dir`, recursively, sorted; names starting with "." skipped.
std::vector<std::string> ListFiles(const std::string& dir) {
    std::vector<std::string> files;
    std::error_code ec;
    fs::recursive_directory_iterator it(dir, fs::directory_options::follow_directory_symlink, ec), end;
    if (ec) throw PackError("cannot list " + dir + ": " + ec.message());
    for (; it != end; it.increment(ec)) {
        if (ec) throw PackError("cannot list " + dir + ": " + ec.message());
        std::string name = it->path().filename().string();
        if (!name.empty() && name.front() == '.') {
            // Skipping the entry alone would still walk into a hidden folder, so its contents are
            // shut out here.
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file()) files.push_back(it->path().string());
    }
    // Directory iteration has no fixed order; sorting makes the plan independent of the file
    // system.
    std::sort(files.begin(), files.end());
    return files;
}

std::string BundleFileName(const std::string& name) {
    return AsciiLower(name) + vela::Config::kAssetBundleExtension;
}

} // namespace

bool IsHotModulePath(const std::string& loadPath) { return vela::IsHotModuleLoadPath(loadPath); }

std::string AssetKindForExtension(const std::string& extension) {
    static const std::map<std::string, std::string> kKinds = {
        {".prefab", "ObjectTemplate"}, {".asset", "DataAsset"},
        {".png", "Sprite"},            {".mat", "Material"},
        {".shader", "Shader"},         {".shadervariants", "ShaderVariantCollection"},
        {".spriteatlas", "SpriteAtlas"}, {".wav", "AudioClip"}, {".ogg", "AudioClip"},
        {".skel", "SkeletonData"},     {".btree", "BehaviorTree"},
    };
    // Expects the leading dot and ignores case, so ".PNG" is a Sprite; an unknown or empty
    // extension becomes a TextAsset.
    auto it = kKinds.find(AsciiLower(extension));
    return it == kKinds.end() ? "TextAsset" : it->second;
}

TreePlan PlanTree(const std::string& treeDir, const PackDescription& description) {
    if (!fs::is_directory(treeDir)) throw PackError("authoring tree not found: " + treeDir);
    TreePlan plan;

    // Raw files.
    const std::string rawDir = treeDir + "/" + vela::Config::kRawFilesDirName;
    // The source is kept only so that a clash can name both sides.
    std::map<std::string, std::string> rawByManifestPath; // manifest path -> source
    auto claimRaw = [&](const std::string& manifestPath, const std::string& source) {
        auto [it, added] = rawByManifestPath.emplace(manifestPath, source);
        if (!added)
            throw PackError("name clash: " + source + " and " + it->second + " would both be stored as " + manifestPath +
                            " (raw-file names ignore case)");
    };
    // Claimed before the scan, so a file in the tree that would be stored under the table's name
    // is reported as a clash.
    claimRaw(std::string(vela::Config::kRawFilesDirName) + "/" + AsciiLower(vela::Config::kAsset2ABTxtRelPath),
             "the asset-to-bundle table that respack writes");
    if (fs::is_directory(rawDir)) {
        for (const std::string& file : ListFiles(rawDir)) {
            RawFilePlan raw;
            raw.sourcePath = file;
            raw.loadPath = RelativePath(file, rawDir);
            CheckTablePath(raw.loadPath, "raw file " + file);
            raw.manifestPath = std::string(vela::Config::kRawFilesDirName) + "/" + AsciiLower(raw.loadPath);
            raw.hotModule = IsHotModulePath(raw.loadPath);
            claimRaw(raw.manifestPath, file);
            // A hot module also reserves the name of its signature. The signature gets no entry in
            // the plan here; the claim only keeps other raw files off that name.
            if (raw.hotModule) {
                claimRaw(std::string(vela::Config::kRawFilesDirName) + "/" + AsciiLower(vela::HotModuleSignaturePath(raw.loadPath)),
                         "the signature of " + file);
            }
            plan.rawFiles.push_back(std::move(raw));
        }
    }
    // Lower-casing can change the order of the listing: "B.txt" sorts before "a.txt", but "a.txt"
    // before "b.txt".
    std::sort(plan.rawFiles.begin(), plan.rawFiles.end(),
              [](const RawFilePlan& a, const RawFilePlan& b) { return a.manifestPath < b.manifestPath; });

    // Bundles: those described, then the two the asset layer always loads.
    std::vector<std::pair<BundleSource, bool>> sources; // (source, must exist)
    for (const auto& b : description.bundles) sources.push_back({b, true});
    for (const char* name : {vela::Config::kShaderABNameWithoutExtension, vela::Config::kTMPFontMaterialsABNameWithoutExtension}) {
        // Compared by final file name, so a description that spells a standard bundle in other
        // case still counts as listing it. Otherwise the addition would fail as a name clash
        // below.
        bool listed = std::any_of(description.bundles.begin(), description.bundles.end(),
                                  [&](const BundleSource& b) { return BundleFileName(b.name) == BundleFileName(name); });
        // Marked as optional: without its folder, such a bundle is still planned, with no assets.
        if (!listed) sources.push_back({BundleSource{name, std::string(vela::Config::kAssetsDirName) + "/" + name, {}}, false});
    }

    const std::string assetsDir = treeDir + "/" + vela::Config::kAssetsDirName;
    std::map<std::string, std::string> bundleOfFile;      // source file -> abName
    std::map<std::string, std::string> bundleByAbName;    // abName -> name as written
    for (const auto& [source, mustExist] : sources) {
        BundlePlan bundle;
        bundle.name = source.name;
        bundle.abName = BundleFileName(source.name);
        if (auto [it, added] = bundleByAbName.emplace(bundle.abName, source.name); !added)
            throw PackError("name clash: bundles \"" + source.name + "\" and \"" + it->second + "\" are both " +
                            bundle.abName + " (bundle names ignore case)");
        std::string assetsPrefix = std::string(vela::Config::kAssetsDirName) + "/";
        // The prefix ends in a slash, so neither the assets folder itself nor a sibling whose name
        // merely begins alike is accepted.
        if (source.dir.rfind(assetsPrefix, 0) != 0)
            throw PackError("bundle \"" + source.name + "\": its folder must lie under " + assetsPrefix + ": " + source.dir);
        std::string dir = treeDir + "/" + source.dir;
        if (!fs::is_directory(dir)) {
            if (mustExist) throw PackError("bundle \"" + source.name + "\": folder not found: " + dir);
        } else {
            // Atlases are held back and appended after the bundle's other assets; both groups keep
            // their sorted order.
            std::vector<BundleAssetPlan> atlases;
            for (const std::string& file : ListFiles(dir)) {
                BundleAssetPlan asset;
                asset.sourcePath = file;
                asset.assetName = RelativePath(file, treeDir);
                asset.loadPath = RelativePath(file, assetsDir);
                CheckTablePath(asset.assetName, "asset " + file);
                asset.kind = AssetKindForExtension(fs::path(file).extension().string());
                // Folders may not overlap: if one bundle takes a folder and another its subfolder,
                // the recursive listing finds the inner files twice and the second find throws.
                if (auto [it, added] = bundleOfFile.emplace(file, bundle.abName); !added)
                    throw PackError("name clash: " + file + " lies in the folders of two bundles, " + it->second + " and " +
                                    bundle.abName);
                (asset.kind == "SpriteAtlas" ? atlases : bundle.assets).push_back(std::move(asset));
            }
            bundle.assets.insert(bundle.assets.end(), atlases.begin(), atlases.end());
        }
        // Brought to the same form as abName, since the check below looks them up by that key.
        for (const auto& dep : source.dependencies) bundle.dependencies.push_back(BundleFileName(dep));
        plan.bundles.push_back(std::move(bundle));
    }
    // A separate pass, because a bundle may depend on one that comes later in the list. The
    // standard bundles count as built too.
    for (const auto& bundle : plan.bundles) {
        for (const auto& dep : bundle.dependencies) {
            if (!bundleByAbName.count(dep))
                throw PackError("bundle \"" + bundle.name + "\" depends on " + dep + ", which is not built");
        }
    }

    // Files under the assets folder that no bundle claimed are reported in the plan rather than
    // refused. The lookup compares path text, which works because both listings start from the
    // same treeDir.
    if (fs::is_directory(assetsDir)) {
        for (const std::string& file : ListFiles(assetsDir))
            if (!bundleOfFile.count(file)) plan.unbundled.push_back(RelativePath(file, treeDir));
    }
    return plan;
}

} // namespace respack
