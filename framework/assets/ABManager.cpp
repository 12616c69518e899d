#include "framework/assets/ABManager.h"

#include "framework/assets/AssetManager.h"
#include "framework/core/Config.h"

#include "engine/core/Errors.h"
#include "engine/core/Format.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

namespace vela {

namespace {

std::string ToLower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

void UnloadEvicted(const std::string&, const ABManager::BundlePtr& bundle) { bundle->Unload(false); }

struct ABManagerState {
    std::shared_ptr<engine::AssetBundle> sm_ManifestAB;
    std::shared_ptr<engine::AssetBundleManifest> sm_Manifest;
    std::vector<std::string> residentABNames{
        ToLower(std::string(Config::kShaderABNameWithoutExtension) + Config::kAssetBundleExtension)};
    LRUCache<std::string, engine::AssetBundle> sm_ABCache{
        ABManager::kABCacheCount,
        LRUCache<std::string, engine::AssetBundle>::WeedOutCallback::Bind<&UnloadEvicted>()};
    std::unordered_map<std::string, ABManager::BundlePtr> sm_ResidentABDict;
    // Bundles whose own load is under way: a dependency cycle leads back to
    // one of them, which is registered when its own load ends.
    std::unordered_set<std::string> loading;
};

ABManagerState& S() {
    static ABManagerState* state = new ABManagerState();
    return *state;
}

bool IsResidentName(const std::string& abName) {
    const auto& names = S().residentABNames;
    return std::find(names.begin(), names.end(), abName) != names.end();
}

} // namespace

void ABManager::LoadManifest(const std::string& manifestABPath, const std::string& manifestAssetName) {
    auto& s = S();
    // The engine refuses a second load of a loaded bundle, so the earlier
    // manifest bundle is let go first; its manifest object stays in use until
    // the new one is in, so a failed reload leaves the earlier manifest.
    const BundlePtr earlierAB = std::move(s.sm_ManifestAB);
    s.sm_ManifestAB = nullptr;
    if (earlierAB) earlierAB->Unload(false);

    auto bundle = engine::AssetBundle::LoadFromFile(manifestABPath);
    if (!bundle) {
        throw engine::IOError(engine::Format("cannot load the bundle manifest's bundle from \"{0}\"", manifestABPath), 0);
    }
    auto manifest = bundle->LoadAsset<engine::AssetBundleManifest>(manifestAssetName);
    if (!manifest) {
        bundle->Unload(true);
        throw engine::InvalidDataException(
            engine::Format("the bundle \"{0}\" holds no manifest \"{1}\"", manifestABPath, manifestAssetName));
    }
    if (s.sm_Manifest) engine::Object::DestroyImmediate(s.sm_Manifest);
    s.sm_ManifestAB = std::move(bundle);
    s.sm_Manifest = std::move(manifest);
}

ABManager::BundlePtr ABManager::LoadAB(const std::string& abPath, const std::string& abName) {
    auto& s = S();
    if (!s.sm_Manifest) throw engine::InvalidOperationException("LoadAB before LoadManifest: no bundle manifest");

    std::vector<std::string> deps = s.sm_Manifest->GetAllDependencies(abName);
    // A bundle and all of its dependencies always fit into the cache together.
    const int needed = static_cast<int>(deps.size()) + 1;
    if (s.sm_ABCache.LimitCount() < needed) s.sm_ABCache.AdjustLimit(needed);

    auto resident = s.sm_ResidentABDict.find(abName);
    if (resident != s.sm_ResidentABDict.end()) {
        BundlePtr bundle = resident->second;
        TryLoadDependencies(deps);
        return bundle;
    }
    if (BundlePtr cached = s.sm_ABCache.TryGet(abName)) {
        TryLoadDependencies(deps);
        return cached;
    }

    BundlePtr bundle = engine::AssetBundle::LoadFromFile(abPath);
    if (!bundle) {
        throw engine::IOError(engine::Format("cannot load the asset bundle \"{0}\" from \"{1}\"", abName, abPath), 0);
    }
    s.loading.insert(abName);
    try {
        TryLoadDependencies(deps);
    } catch (...) {
        s.loading.erase(abName);
        bundle->Unload(false);
        throw;
    }
    s.loading.erase(abName);
    if (IsResidentName(abName)) s.sm_ResidentABDict[abName] = bundle;
    else s.sm_ABCache.Add(abName, bundle);
    return bundle;
}

void ABManager::TryLoadDependencies(const std::vector<std::string>& depABNames) {
    auto& s = S();
    for (const std::string& name : depABNames) {
        if (s.sm_ResidentABDict.count(name)) continue;
        if (s.sm_ABCache.TryGet(name)) continue;
        if (s.loading.count(name)) continue;
        AssetManager::LoadAB(name); // registers the bundle itself
    }
}

void ABManager::ClearCaches() {
    auto& s = S();
    for (const auto& [name, bundle] : s.sm_ABCache.GetDictCopy()) bundle->Unload(false);
    s.sm_ABCache.Clear();
}

void ABManager::ResidentABs() {
    auto& s = S();
    auto resident = std::move(s.sm_ResidentABDict);
    s.sm_ResidentABDict.clear();
    for (const auto& [name, bundle] : resident) bundle->Unload(false);
}

void ABManager::UnloadAllABs(bool unloadAllObjects) {
    auto& s = S();
    s.sm_ABCache.Clear();
    s.sm_ResidentABDict.clear();
    // The manifest bundle goes with its assets whatever the flag, so it is
    // unloaded before the engine's sweep could unload it without them.
    if (s.sm_ManifestAB) s.sm_ManifestAB->Unload(true);
    engine::AssetBundle::UnloadAllAssetBundles(unloadAllObjects);
    s.sm_ManifestAB = nullptr;
    s.sm_Manifest = nullptr;
}

std::vector<std::string>& ABManager::residentABNames() { return S().residentABNames; }

const std::shared_ptr<engine::AssetBundleManifest>& ABManager::manifest() { return S().sm_Manifest; }

const LRUCache<std::string, engine::AssetBundle>& ABManager::abCache() { return S().sm_ABCache; }

const std::unordered_map<std::string, ABManager::BundlePtr>& ABManager::residentABDict() {
    return S().sm_ResidentABDict;
}

} // namespace vela
