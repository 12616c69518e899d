#pragma once
// The objects that a bundle or the built-in resources have loaded, by key, so
// that a second load gives the same objects. Every cache takes part in
// Application::UnloadUnusedAssets: objects that nothing outside the caches
// holds are released then (holders of std::weak_ptr see them go).
#include "engine/assets/Asset.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine::detail {

class LoadedAssetCache {
public:
    using Objects = std::vector<std::shared_ptr<Asset>>;

    LoadedAssetCache();
    ~LoadedAssetCache();
    LoadedAssetCache(const LoadedAssetCache&) = delete;
    LoadedAssetCache& operator=(const LoadedAssetCache&) = delete;

    // The objects of `key` when every one of them is still alive, else null
    // (an entry with an unloaded object is dropped and loads afresh).
    const Objects* Find(const std::string& key);
    void Put(const std::string& key, Objects objects);
    // Forgets every entry that holds `asset`.
    void Forget(const Asset* asset);
    // Forgets everything; objects taken from the cache stay usable.
    void Clear();
    // Destroys every object in the cache, then forgets them.
    void DestroyAll();
    size_t size() const { return m_entries.size(); }

    // Releases, across every cache, the objects that nothing else holds.
    static void ReleaseUnused();

private:
    std::unordered_map<std::string, Objects> m_entries;
};

} // namespace engine::detail
