#pragma once
// Fixed names of the framework and the three resource directories, worked out
// once from the player's paths the first time any of them is read, together
// with the resource cipher's key material (from the build's settings).
//
//   engine::Path::Combine(vela::Config::hotUpdateResDir(), vela::Config::kVersionedResManifestTxtName);
#include <string>

namespace vela {

class Config {
public:
    static constexpr const char* kUICanvasPath = "UICanvas";
    static constexpr const char* kUICameraPath = "UICamera";
    static constexpr const char* kUISortingLayerName = "UI";
    static constexpr int kDefaultPanelThickness = 10;

    static constexpr const char* kAssetsDirName = "Assets";
    static constexpr const char* kAppResDirName = "AppRes";
    static constexpr const char* kGameResDirName = "GameRes";
    static constexpr const char* kRawFilesDirName = "RawFiles";
    static constexpr const char* kAOTDllsDirName = "AOTDlls";
    static constexpr const char* kHotDllDirName = "HotDlls";
    static constexpr const char* kAsset2ABTxtRelPath = "Txts/Asset2AB.txt";
    static constexpr const char* kShaderABNameWithoutExtension = "Shaders/AllShader";
    static constexpr const char* kTMPFontMaterialsABNameWithoutExtension = "TMPAssets/Materials";
    static constexpr const char* kAssetBundlesDirName = "AssetBundles";
    static constexpr const char* kABManifestABName = "AssetBundles";
    static constexpr const char* kABManifestAssetName = "AssetBundleManifest";
    // The one extension of every bundle file; the resource tool builds with it.
    static constexpr const char* kAssetBundleExtension = ".vbundle";

    static constexpr const char* kResRootDirName = "MyRes";
    static constexpr const char* kNoVersionResManifestTxtName = "NoVersionResManifest.txt";
    static constexpr const char* kVersionedResManifestTxtName = "VersionedResManifest.txt";
    static constexpr const char* kDownloadListTxtName = "DownloadList.txt";
    static constexpr const char* kCopyListTxtName = "CopyList.txt";

    // The app package's asset directory joined with "MyRes" (read-only; on
    // Android read through the package reader as "MyRes/<path>").
    static const std::string& builtInResDir();
    // The persistent data directory joined with "MyRes": downloaded resources.
    static const std::string& hotUpdateResDir();
    // The temporary cache directory joined with "MyRes": the target manifest
    // and the work lists while an update runs.
    static const std::string& tempCacheResDir();
    // The resource cipher's key (Base64 of 32 bytes) and vector (Base64 of 16
    // bytes). Handed to the decryption only; never write them to a log.
    static const std::string& aesKey();
    static const std::string& aesIV();
};

// The one code of the bundle build tooling.
enum class BuildABErrorCode : int { OK = 0 };

} // namespace vela
