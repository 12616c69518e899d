#pragma once
// The process-wide owner of loaded asset bundles. It loads the bundle
// manifest, loads a bundle together with every bundle it depends on, keeps
// loaded bundles in a least-recently-used cache whose evictions unload them
// (the assets already taken from an evicted bundle stay usable), and keeps the
// resident bundles (the shader bundle) outside that cache, never evicted.
//
// It knows bundle names and paths, not where files live: AssetManager maps a
// name to its file and calls LoadAB, and a missing dependency is loaded back
// through AssetManager::LoadAB(name). Main thread only; loads are synchronous.
#include "framework/assets/LRUCache.h"

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vela {

class ABManager {
public:
    using BundlePtr = std::shared_ptr<engine::AssetBundle>;

    static constexpr int kABCacheCount = 500;

    // Loads the manifest bundle at the path and the manifest asset from it,
    // replacing (and unloading) any earlier ones. Must run before LoadAB.
    // Throws engine::IOError when the bundle cannot be opened and
    // engine::InvalidDataException when it holds no such manifest.
    static void LoadManifest(const std::string& manifestABPath, const std::string& manifestAssetName);

    // The bundle of that name, loaded from `abPath` when it is not loaded yet,
    // with every bundle it depends on. Throws engine::InvalidOperationException
    // without a manifest and engine::IOError when the file cannot be opened
    // (nothing is cached for it then).
    static BundlePtr LoadAB(const std::string& abPath, const std::string& abName);
    // Makes sure every named bundle is loaded, in list order.
    static void TryLoadDependencies(const std::vector<std::string>& depABNames);

    // Unloads every cached bundle (keeping the assets taken from them) and
    // empties the cache; resident bundles stay.
    static void ClearCaches();
    // Unloads every resident bundle (keeping the assets taken from them) and
    // empties the resident map.
    static void ResidentABs();
    // Forgets every bundle without unloading one by one, has the engine unload
    // all bundles (their assets too when the flag is set), unloads the
    // manifest bundle with its assets and forgets the manifest.
    static void UnloadAllABs(bool unloadAllObjects);

    // Bundle names kept resident; by default the shader bundle's name.
    static std::vector<std::string>& residentABNames();

    static const std::shared_ptr<engine::AssetBundleManifest>& manifest();
    static const LRUCache<std::string, engine::AssetBundle>& abCache();
    static const std::unordered_map<std::string, BundlePtr>& residentABDict();
};

} // namespace vela
