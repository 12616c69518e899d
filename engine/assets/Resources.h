#pragma once
// The built-in resources: assets shipped in the app package (AppPackage.h)
// under its "Resources/" folder, loaded by an extension-free path.
//
// A load path names a file by its path under "Resources/" without the file's
// last extension: "Txts/AppTxt_EN" finds "Resources/Txts/AppTxt_EN.txt",
// "AOTDlls/App.dll" finds "Resources/AOTDlls/App.dll.bytes", "AppConfig" finds
// "Resources/AppConfig.asset". Paths are compared exactly (case included).
// When several files match, they are tried in file-name order and the first
// that holds the asked type wins. The last extension gives the kind:
//   .prefab  object template        .asset  data asset (DataAsset.h)
//   .png     texture, and a sprite of the whole image
//   .wav     audio clip             .mat    material
//   anything else, or none: a text asset of the file's bytes.
//
// A second load gives the same object while it lives. Loaded objects that
// nothing else holds go at Application::UnloadUnusedAssets.
#include "engine/assets/Asset.h"

#include <memory>
#include <type_traits>
#include <string>

namespace engine {

class Resources {
public:
    static constexpr const char* kFolderName = "Resources";

    // The asset at `path` as a T; null when there is none (a damaged file is
    // also reported in the platform log).
    template <class T = Asset>
    static std::shared_ptr<T> Load(const std::string& path) {
        return std::dynamic_pointer_cast<T>(LoadMatching(path, [](const Asset& a) {
            if constexpr (std::is_same_v<T, Asset>) return true;
            else return dynamic_cast<const T*>(&a) != nullptr;
        }));
    }
    // The first asset at `path` for which `matches` is true (a type known at run time).
    static std::shared_ptr<Asset> LoadMatching(const std::string& path, bool (*matches)(const Asset&));

    // Destroys a loaded asset now: holders see it as gone (IsAlive false), and
    // the next Load of its path reads it afresh.
    static void UnloadAsset(const std::shared_ptr<Asset>& asset);
    // Application::UnloadUnusedAssets.
    static void UnloadUnusedAssets();
};

} // namespace engine
