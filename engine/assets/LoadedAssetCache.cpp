/*
 * Keeps loaded objects by key and lists each living cache in one process-wide vector, so that a
 * single pass can release unused objects across them. Constructors enrol the cache and hook that
 * pass to the application's unload event; destructors take the cache off the list again.
 */
#include "engine/assets/LoadedAssetCache.h"

#include "engine/core/Application.h"

#include <algorithm>

namespace engine::detail {

namespace {

std::vector<LoadedAssetCache*>& AllCaches() {
    static auto* caches = new std::vector<LoadedAssetCache*>();
    return *caches;
}

void OnUnloadUnusedAssets() { LoadedAssetCache::ReleaseUnused(); }

} // namespace

LoadedAssetCache::LoadedAssetCache() {
    AllCaches().push_back(this);
    auto listener = Action<>::Bind<&OnUnloadUnusedAssets>();
    auto& listeners = Application::unloadUnusedAssetsListeners();
    // One listener serves every cache, so only the first constructor adds it; it stays when caches
    // are destroyed.
    if (!listeners.Contains(listener)) listeners.Add(listener);
}

LoadedAssetCache::~LoadedAssetCache() { std::erase(AllCaches(), this); }

const LoadedAssetCache::Objects* LoadedAssetCache::Find(const std::string& key) {
    auto it = m_entries.find(key);
    if (it == m_entries.end()) return nullptr;
    for (auto& o : it->second)
        if (!o->IsAlive()) {
            m_entries.erase(it);
            return nullptr;
        }
    // Points into the map, so it is valid only until this entry is replaced or erased.
    return &it->second;
}

void LoadedAssetCache::Put(const std::string& key, Objects objects) { m_entries[key] = std::move(objects); }

void LoadedAssetCache::Forget(const Asset* asset) {
    std::erase_if(m_entries, [&](const auto& entry) {
        return std::any_of(entry.second.begin(), entry.second.end(), [&](auto& o) { return o.get() == asset; });
    });
}

void LoadedAssetCache::Clear() { m_entries.clear(); }

void LoadedAssetCache::DestroyAll() {
    // Moved out first, so code that runs during destruction and calls back into this cache cannot
    // disturb the loop.
    auto entries = std::move(m_entries);
    m_entries.clear();
    for (auto& [key, objects] : entries)
        for (auto& o : objects) Object::DestroyImmediate(o);
}

// Every cache lets go of its strong references at once, keeping weak ones;
// what survives is held from outside (directly, or through another survivor)
// and is taken back. An entry that lost any object is forgotten whole.
void LoadedAssetCache::ReleaseUnused() {
    struct Held {
        LoadedAssetCache* cache;
        std::string key;
        std::vector<std::weak_ptr<Asset>> objects;
    };
    std::vector<Held> held;
    for (auto* cache : AllCaches()) {
        for (auto& [key, objects] : cache->m_entries) {
            Held h{cache, key, {}};
            for (auto& o : objects) h.objects.push_back(o);
            held.push_back(std::move(h));
        }
    }
    // All caches must be emptied before the first lock below: an object held by two caches, or by
    // an object in another cache, would otherwise look used.
    for (auto* cache : AllCaches()) cache->m_entries.clear(); // unreferenced objects go here
    for (auto& h : held) {
        Objects objects;
        for (auto& w : h.objects)
            if (auto o = w.lock()) objects.push_back(std::move(o));
        // With three objects recorded and two still alive, the entry is not restored, and the next
        // Find reports a miss.
        if (objects.size() == h.objects.size()) h.cache->m_entries.emplace(h.key, std::move(objects));
    }
}

} // namespace engine::detail

