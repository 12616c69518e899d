#pragma once
// What respack finds in an authoring tree, checked and named as the version
// will name it:
//
//   <tree>/RawFiles/<path>   raw files (text tables, hot modules under HotDlls/);
//                            stored encrypted as "RawFiles/<lower-cased path>"
//   <tree>/Assets/<path>     bundle sources; each bundle of the description
//                            takes the files under its folder. An asset is
//                            named "Assets/<path>" in its bundle and loaded by
//                            "<path>" (the asset-to-bundle table maps one to
//                            the other).
//
// Files and folders whose name starts with "." are skipped. The asset's kind
// follows its extension (AssetKindForExtension).
#include "tools/respack/PackDescription.h"

#include <string>
#include <vector>

namespace respack {

struct RawFilePlan {
    std::string sourcePath;   // the file in the tree
    std::string loadPath;     // relative to RawFiles, as the game asks for it
    std::string manifestPath; // "RawFiles/" + lower-cased loadPath
    bool hotModule = false;   // signed; its signature is one more raw file
};

struct BundleAssetPlan {
    std::string sourcePath;
    std::string assetName; // "Assets/<path>"
    std::string loadPath;  // "<path>"
    std::string kind;      // an asset kind of the bundle format
};

struct BundlePlan {
    std::string name;                      // as the description wrote it
    std::string abName;                    // lower-cased name + bundle extension
    std::vector<BundleAssetPlan> assets;   // atlases last (they name sprites before them)
    std::vector<std::string> dependencies; // abNames
};

struct TreePlan {
    std::vector<RawFilePlan> rawFiles;     // by manifest path
    std::vector<BundlePlan> bundles;       // in description order, then the default bundles
    std::vector<std::string> unbundled;    // files under Assets/ that no bundle takes
};

// Throws PackError for a missing tree or bundle folder, a path the table format
// cannot hold, or two things that would get the same name.
TreePlan PlanTree(const std::string& treeDir, const PackDescription& description);

// Whether a raw file (by its load path) is a hot module: under "HotDlls/", in
// any case (raw-file keys ignore it), and not itself a signature.
bool IsHotModulePath(const std::string& loadPath);

// The asset kind of a file in a bundle, by its extension (lower-cased):
// .prefab ObjectTemplate, .asset DataAsset, .png Sprite (with its texture),
// .mat Material, .shader Shader, .shadervariants ShaderVariantCollection,
// .spriteatlas SpriteAtlas, .wav AudioClip, .skel SkeletonData,
// .btree BehaviorTree, anything else TextAsset.
std::string AssetKindForExtension(const std::string& extension);

} // namespace respack
