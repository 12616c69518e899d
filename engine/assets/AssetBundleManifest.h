#pragma once
// The bundle manifest: every bundle's name with its direct dependencies and
// its full dependency list (every bundle it needs, directly or indirectly).
// Stored as JSON:
//   {"bundles": [{"name": "ui/main.ab", "dependencies": ["ui/common.ab"],
//                 "allDependencies": ["shaders/allshader.ab", "ui/common.ab"]}, ...]}
// Full lists put a bundle's own dependencies before it (depth first), never
// name the bundle itself, and tolerate cycles.
#include "engine/assets/Asset.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

class AssetBundleManifest final : public Asset {
public:
    struct BundleDependencies {
        std::string bundle;
        std::vector<std::string> dependencies; // direct
    };

    // Works out every full list. Throws ArgumentException for a bundle listed
    // twice or a dependency that names no listed bundle.
    static std::shared_ptr<AssetBundleManifest> Build(std::string name, const std::vector<BundleDependencies>& bundles);
    // Reads the stored form; throws InvalidDataException when it is damaged.
    static std::shared_ptr<AssetBundleManifest> FromJson(std::string name, const std::string& json);
    std::string ToJson() const;

    const char* typeName() const override { return "AssetBundleManifest"; }
    // Bundle names in manifest order.
    std::vector<std::string> GetAllAssetBundles() const;
    // Empty for a bundle the manifest does not list.
    std::vector<std::string> GetAllDependencies(const std::string& bundle) const;
    std::vector<std::string> GetDirectDependencies(const std::string& bundle) const;

    struct Entry {
        std::string bundle;
        std::vector<std::string> dependencies;
        std::vector<std::string> allDependencies;
    };
    AssetBundleManifest(std::string name, std::vector<Entry> entries);

private:
    const Entry* FindEntry(const std::string& bundle) const;
    std::vector<Entry> m_entries;
    std::unordered_map<std::string, size_t> m_index; // bundle name -> entry
};

} // namespace engine
