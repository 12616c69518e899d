/*
 * Finds and loads the assets shipped with the app. LoadMatching splits a load path into folder and
 * stem, lists the folder, and hands each file with that stem to LoadFile, which reads and decodes
 * it or takes its objects from the shared cache. The caller's predicate then picks one object from
 * the result.
 */
#include "engine/assets/Resources.h"

#include "engine/assets/AppPackage.h"
#include "engine/assets/AssetCodec.h"
#include "engine/assets/LoadedAssetCache.h"
#include "engine/assets/Sprite.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/Format.h"

#include <set>

namespace engine {

namespace {

detail::LoadedAssetCache& Cache() {
    // Allocated once and never deleted, so the cache stays usable while other static objects are
    // destroyed at exit.
    static auto* cache = new detail::LoadedAssetCache();
    return *cache;
}

std::string KindOfFile(const std::string& fileName) {
    std::string ext = Path::GetExtension(fileName);
    if (ext == ".prefab") return "ObjectTemplate";
    if (ext == ".asset") return "DataAsset";
    if (ext == ".png") return "Texture2D";
    if (ext == ".wav" || ext == ".ogg") return "AudioClip";
    if (ext == ".mat") return "Material";
    return "TextAsset";
}

// The objects of one package file, loaded once while they live. A built-in
// image is a texture that comes with a sprite of the whole image.
std::vector<std::shared_ptr<Asset>> LoadFile(const std::string& relPath, const std::string& loadPath) {
    // The package location is part of the key, so the same relative path under another location is
    // a separate entry.
    const std::string key = Application::streamingAssetsPath() + "\n" + relPath;
    if (auto* cached = Cache().Find(key)) return *cached;
    std::vector<std::shared_ptr<Asset>> objects;
    try {
        Bytes bytes = AppPackage::Read(relPath);
        const std::string kind = KindOfFile(relPath);
        objects = detail::DecodeAsset(kind, relPath, bytes, nullptr, nullptr);
        if (kind == "Texture2D") {
            // Relies on the decoder putting the texture first. The sprite is appended after it, so
            // an untyped load yields the texture, while a load of Sprite passes over it.
            auto texture = std::static_pointer_cast<Texture2D>(objects.front());
            objects.push_back(std::make_shared<Sprite>(texture->name(), texture));
        }
    } catch (const Exception& e) {
        Debug::LogError(Format("Cannot load the built-in resource \"{0}\" ({1}): {2}", loadPath, relPath, e.what()));
        // Returns before Put, so a failure is not cached: the next load reads the file again and
        // logs again if it still fails.
        return {};
    }
    Cache().Put(key, objects);
    return objects;
}

} // namespace

std::shared_ptr<Asset> Resources::LoadMatching(const std::string& path, bool (*matches)(const Asset&)) {
    if (path.empty()) return nullptr;
    const std::string folder = Path::GetDirectoryName(path);
    // The stem keeps any dot in the load path. "AOTDlls/App.dll" gives folder "Resources/AOTDlls"
    // and stem "App.dll", which equals "App.dll.bytes" without its last extension.
    const std::string stem = Path::GetFileName(path);
    const std::string relFolder = folder.empty() ? kFolderName : std::string(kFolderName) + "/" + folder;
    for (auto& file : AppPackage::ListFiles(relFolder)) {
        if (Path::GetFileNameWithoutExtension(file) != stem) continue;
        for (auto& o : LoadFile(relFolder + "/" + file, path))
            if (matches(*o)) return o;
    }
    return nullptr;
}

void Resources::UnloadAsset(const std::shared_ptr<Asset>& asset) {
    if (!asset) return;
    // The cache lets go first, so a later load is not handed the destroyed object.
    Cache().Forget(asset.get());
    Object::DestroyImmediate(asset);
}

void Resources::UnloadUnusedAssets() { Application::UnloadUnusedAssets(); }

} // namespace engine
