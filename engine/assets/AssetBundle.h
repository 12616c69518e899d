#pragma once
// A loaded asset bundle: typed assets by name, read from one bundle file
// (format: BundleFormat.h). The engine keeps every loaded bundle until it is
// unloaded. Failures are reported in the platform log and give no bundle or
// no asset; nothing here throws for bad content.
//
//   auto bundle = engine::AssetBundle::LoadFromFile(path);    // null on failure
//   auto sprite = bundle->LoadAsset<engine::Sprite>("Assets/UI/Btn.png");
//   bundle->Unload(false);                                    // sprite stays usable
#include "engine/assets/Asset.h"
#include "engine/assets/LoadedAssetCache.h"
#include "engine/core/File.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <optional>
#include <unordered_map>
#include <vector>

namespace engine {

namespace detail { class ZipReader; }

class AssetBundle final : public Object {
public:
    // Null, with an error in the log, when the file is missing or damaged, or
    // when a bundle of the same name is already loaded (the engine refuses to
    // load the same bundle twice). A path inside a zipped app package
    // (Application::streamingAssetsPath() + "/...") is read from the package.
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path);
    static std::shared_ptr<AssetBundle> LoadFromMemory(Bytes bytes);
    // Why the bundle file at `path` cannot be loaded: it is no archive, or its
    // index is refused (entry sizes or counts that its bytes cannot hold, the
    // zip bomb's way), or it has no bundle index. None when it can. Reads only
    // the archive's index; loads nothing.
    static std::optional<std::string> ArchiveProblem(const std::string& path);
    ~AssetBundle() override;

    // The asset of that name (without regard to ASCII case) as a T: the main
    // object or one that comes with it (a sprite's texture). Null when the
    // bundle has no such asset, or it is not a T; null with an error in the
    // log when the stored asset is damaged or the bundle was unloaded. A second
    // load gives the same object while it lives.
    template <class T = Asset>
    std::shared_ptr<T> LoadAsset(const std::string& name) {
        for (auto& o : LoadAssetObjects(name))
            if (auto t = std::dynamic_pointer_cast<T>(o)) return t;
        return nullptr;
    }
    // The first object of the asset for which `matches` is true (a type known at run time).
    std::shared_ptr<Asset> LoadAssetMatching(const std::string& name, bool (*matches)(const Asset&)) {
        for (auto& o : LoadAssetObjects(name))
            if (matches(*o)) return o;
        return nullptr;
    }
    // Asset names as the bundle stores them, in bundle order.
    std::vector<std::string> GetAllAssetNames() const;
    bool Contains(const std::string& name) const;

    struct AssetInfo {
        std::string name;
        std::string type;
        uint64_t size; // stored bytes
    };
    std::vector<AssetInfo> GetAssetInfos() const;

    // Releases the bundle. With `unloadAllLoadedObjects` every object loaded
    // from it is destroyed as well; without, they stay usable by their holders.
    // Unloading twice is harmless.
    void Unload(bool unloadAllLoadedObjects);
    bool isUnloaded() const { return !m_zip; }
    // The file it was loaded from ("" for memory).
    const std::string& path() const { return m_path; }

    static void UnloadAllAssetBundles(bool unloadAllObjects);
    static std::vector<std::shared_ptr<AssetBundle>> GetAllLoadedAssetBundles();

protected:
    void FinishDestroy() override;

private:
    struct Entry {
        std::string name;
        std::string type;
        std::shared_ptr<const nlohmann::ordered_json> meta; // null when the index gives none
        int64_t zipIndex;
    };

    AssetBundle(std::string name, std::string path, std::unique_ptr<detail::ZipReader> zip, std::vector<Entry> entries);
    static std::shared_ptr<AssetBundle> Open(Bytes bytes, const std::string& path);
    const Entry* FindEntry(const std::string& name) const;
    std::vector<std::shared_ptr<Asset>> LoadAssetObjects(const std::string& name);
    void Release(bool destroyObjects);

    std::string m_path;
    std::unique_ptr<detail::ZipReader> m_zip;
    std::vector<Entry> m_entries;
    std::unordered_map<std::string, size_t> m_byLowerName;
    detail::LoadedAssetCache m_loaded;
    std::set<size_t> m_decoding; // entries being decoded (an atlas loads its sprites)
};

} // namespace engine
