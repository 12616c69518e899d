#pragma once
// Turns the names by which the game asks for resources (load paths, bundle
// names, raw-file paths) into files, and loads them: assets from asset
// bundles through ABManager, raw files (encrypted bytes) from disk or from the
// app package, decrypted with the build's key. Where a file lies depends on
// AppConfig's resource-use mode and, for versioned resources, on the
// versioned-resource map that the shell hands over after the version update.
//
//   auto sprite = vela::AssetManager::LoadSprite("Assets/GameRes/UI/Btn.png");   // cached weakly
//   engine::Bytes text = vela::AssetManager::GetBytes("Txts/Lang_EN.txt");         // decrypted
//
// Errors are raised to the caller: a path missing from the versioned-resource
// map or the asset-to-bundle table (engine::KeyNotFoundException), a raw file
// that cannot be read (engine::IOError), a decryption failure, an unsupported
// mode (engine::NotSupportedException). An asset that its bundle does not
// hold loads as null. Main thread only.
#include "framework/assets/ABManager.h"
#include "framework/assets/MixedCache.h"
#include "framework/assets/WeakCache.h"

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/BehaviorTree.h"
#include "engine/assets/Material.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Shader.h"
#include "engine/assets/ShaderVariantCollection.h"
#include "engine/assets/SkeletonData.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/SpriteAtlas.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/Errors.h"
#include "engine/core/File.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vela {

// Where a versioned resource lies: in the app package or among the
// downloaded files, under its versioned file name.
struct VersionedResLocation {
    bool isBuiltIn = false;
    std::string versionedFileName;
    bool operator==(const VersionedResLocation&) const = default;
};

class AssetManager {
public:
    // Manifest path (filePath of the version manifest) -> location.
    using VersionedResMap = std::unordered_map<std::string, VersionedResLocation>;

    static constexpr const char* kAtlasFormat = "Altases/{0}.spriteatlas";
    static constexpr const char* kFontMaterialFormat = "TMPAssets/Materials/{0}.mat";

    static void SetVersionedResMap(VersionedResMap versionedResMap);

    // The three steps of Assets::PrepareABAssets.
    static void PrepareABManifest();
    // Loads the shader bundle, fills the shader maps and warms every variant
    // collection up. A shader or collection name met twice (also by a second
    // call) throws engine::DuplicateKeyException.
    static void PrepareAllShaders();
    static void PrepareAllFontMaterials();

    // From the shader bundle, else the engine's own lookup by name.
    static std::shared_ptr<engine::Shader> FindShader(const std::string& shaderName);

    static std::shared_ptr<engine::ObjectTemplate> LoadTemplate(const std::string& templatePath);
    static std::shared_ptr<engine::BehaviorTree> LoadBehaviorTree(const std::string& assetPath);
    static std::shared_ptr<engine::Sprite> LoadSprite(const std::string& spritePath);
    static std::shared_ptr<engine::SkeletonData> LoadSkeletonData(const std::string& assetPath);
    static std::shared_ptr<engine::Texture2D> LoadTexture(const std::string& texturePath);
    static std::shared_ptr<engine::SpriteAtlas> LoadAtlas(const std::string& atlasTag);
    static std::shared_ptr<engine::Material> LoadMaterial(const std::string& materialPath);
    static std::shared_ptr<engine::Material> LoadFontMaterial(const std::string& materialName);
    static std::shared_ptr<engine::AudioClip> LoadAudioClip(const std::string& audioClipPath);
    // The decrypted bytes of a raw file. Throws when there is none (the
    // versioned map's engine::KeyNotFoundException, a read error).
    static engine::Bytes GetBytes(const std::string& bytesPath);
    // Whether the resources hold the raw file: the current version lists it
    // (the versioned map), or, in a package without versions, the package has
    // it. False in the EditorAsset mode; a mode or package kind the build does
    // not know throws engine::NotSupportedException, as GetBytes does.
    static bool Exists(const std::string& bytesPath);
    // GetBytes of a raw file that Exists, none for one that does not. A file
    // that is listed but cannot be read or decrypted still throws: that is a
    // damaged install, not an absent file.
    static std::optional<engine::Bytes> TryGetBytes(const std::string& bytesPath);
    // The same for a file that must be the one the installed manifest names
    // (hot modules): where the file is found through the versioned map, the
    // MD5 of its stored bytes must be the one in its versioned file name, else
    // engine::CryptographicException. Files of a package without versions come
    // with the signed package and are read as GetBytes does.
    static engine::Bytes GetBytesBoundToManifest(const std::string& bytesPath);

    // Empties the sprite, texture and both atlas caches (resident atlases
    // included); the shader maps and the asset-to-bundle map stay.
    static void ClearCaches();

    template <class T>
    static std::shared_ptr<T> LoadGameRes(const std::string& loadPath) {
        if (IsEditorAssetUseMode()) return LoadGameResFromEditor<T>(loadPath);
        return LoadGameResFromAssetBundle<T>(loadPath);
    }
    // A device build has no authoring project to read from.
    template <class T>
    static std::shared_ptr<T> LoadGameResFromEditor(const std::string& loadPath) {
        throw engine::NotSupportedException("loading \"" + loadPath + "\" from the editor's assets is not supported in this build");
    }
    template <class T>
    static std::shared_ptr<T> LoadGameResFromAssetBundle(const std::string& loadPath) {
        auto [bundle, assetPath] = FindBundleAsset(loadPath);
        return bundle->template LoadAsset<T>(assetPath);
    }

    static engine::Bytes LoadRawFile(const std::string& loadPath, bool boundToManifest = false);
    // Finds the bundle's file and loads it through ABManager.
    static std::shared_ptr<engine::AssetBundle> LoadAB(const std::string& abName);

    static bool IsEditorAssetUseMode();
    static bool IsHotUpdateResUseMode();

    // The authoring-time check that an asset path has the case it has on
    // disk; throws engine::Exception "请检查文件路径(含大小写): <assetPath>".
    static void AlertEditorAssetPathCase(const std::string& assetPath);
    // The path with the on-disk case of its last directory and file name;
    // throws engine::FileNotFoundException "文件未找到：<path>".
    static std::string GetExactPath(const std::string& fullPath);
    // The authoring project's "Assets" directory that asset paths are taken
    // relative to (the player has no such directory of its own).
    static void SetEditorAssetsDir(const std::string& assetsDir);

    // builtInResDir or hotUpdateResDir joined with the versioned file name of
    // the key; a key missing from the map throws engine::KeyNotFoundException.
    static std::string ShortABPath2FullVersionedPath(const std::string& shortABPath);

    // Inspection of the caches.
    static std::vector<std::string>& residentAtlasTags();
    static const std::unordered_map<std::string, std::shared_ptr<engine::Shader>>& shaderCache();
    static const std::unordered_map<std::string, std::shared_ptr<engine::ShaderVariantCollection>>& svcCache();
    static const std::unordered_map<std::string, std::shared_ptr<engine::SpriteAtlas>>& residentAtlasCache();
    static const MixedCache<std::string, engine::SpriteAtlas>& atlasCache();

private:
    // The bundle that holds `loadPath` (loaded) and the asset's name in it.
    static std::pair<std::shared_ptr<engine::AssetBundle>, std::string> FindBundleAsset(const std::string& loadPath);
};

} // namespace vela
