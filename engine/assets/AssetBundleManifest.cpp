/*
 * Holds which bundles depend on which, and works out for each one the full list in the order the
 * dependencies need. Both ways in, from code or from JSON, go through the same build step, which
 * checks the names before walking the graph. JSON may also bring its own full lists, which then
 * replace the computed ones. After that the manifest is only read, through an index from name to
 * entry.
 */
#include "engine/assets/AssetBundleManifest.h"

#include "engine/assets/AssetJson.h"
#include "engine/core/Errors.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <set>

namespace engine {

namespace {

using Graph = std::map<std::string, const std::vector<std::string>*>;

// Depth first: a dependency's own dependencies come before it; each bundle once;
// `start` itself never (a cycle leads back to it).
std::vector<std::string> FullList(const Graph& graph, const std::string& start) {
    std::vector<std::string> out;
    // `start` counts as seen from the beginning, so a cycle back to it is not followed. With A
    // needing B and C, and B needing C, the walk from A gives C, B; with A and B needing each
    // other it gives just B.
    std::set<std::string> seen{start};
    // Iterative post-order walk: (bundle, index of the next dependency to visit).
    std::vector<std::pair<std::string, size_t>> stack{{start, 0}};
    while (!stack.empty()) {
        // These refer into the stack, and emplace_back may move its elements. So `next` is
        // advanced before the push and neither name is used after it.
        auto& [bundle, next] = stack.back();
        const auto* deps = graph.at(bundle);
        if (next < deps->size()) {
            const std::string& dep = (*deps)[next++];
            if (seen.insert(dep).second) stack.emplace_back(dep, 0);
            continue;
        }
        // Reached once all dependencies of the bundle have been visited, which is what puts them
        // ahead of it.
        if (bundle != start) out.push_back(bundle);
        stack.pop_back();
    }
    return out;
}

} // namespace

std::shared_ptr<AssetBundleManifest> AssetBundleManifest::Build(std::string name,
                                                                const std::vector<BundleDependencies>& bundles) {
    // Holds pointers to the caller's dependency lists, not copies, so `bundles` must stay
    // unchanged while this runs.
    Graph graph;
    for (auto& b : bundles) {
        if (b.bundle.empty()) throw ArgumentException("manifest: empty bundle name");
        if (!graph.emplace(b.bundle, &b.dependencies).second)
            throw ArgumentException("manifest: bundle \"" + b.bundle + "\" listed twice");
    }
    // A separate pass, because a bundle may depend on one listed after it. FullList relies on it:
    // graph.at would throw on an unknown name.
    for (auto& b : bundles)
        for (auto& d : b.dependencies)
            if (!graph.count(d))
                throw ArgumentException("manifest: bundle \"" + b.bundle + "\" depends on the unknown bundle \"" + d + "\"");
    std::vector<Entry> entries;
    for (auto& b : bundles) {
        std::vector<std::string> direct;
        std::set<std::string> once;
        // A bundle naming itself is accepted but dropped, and repeats keep their first place: for
        // A, the list B, A, B becomes B.
        for (auto& d : b.dependencies)
            if (d != b.bundle && once.insert(d).second) direct.push_back(d);
        entries.push_back({b.bundle, std::move(direct), FullList(graph, b.bundle)});
    }
    return std::make_shared<AssetBundleManifest>(std::move(name), std::move(entries));
}

std::shared_ptr<AssetBundleManifest> AssetBundleManifest::FromJson(std::string name, const std::string& json) {
    // Made before `name` is moved into Build, as the later errors still need it.
    const std::string what = "bundle manifest \"" + name + "\"";
    auto doc = detail::ParseAssetJson(json, what);
    if (!doc.is_object() || !doc.contains("bundles") || !doc["bundles"].is_array())
        throw InvalidDataException(what + ": needs an array \"bundles\"");
    auto names = [&](const nlohmann::ordered_json& list, const std::string& field) {
        if (!list.is_array()) throw InvalidDataException(what + ": \"" + field + "\" is not an array");
        std::vector<std::string> out;
        for (auto& v : list) {
            if (!v.is_string() || v.get_ref<const std::string&>().empty())
                throw InvalidDataException(what + ": \"" + field + "\" holds something other than a bundle name");
            out.push_back(v.get<std::string>());
        }
        return out;
    };
    std::vector<BundleDependencies> bundles;
    // Runs parallel to `bundles`. None means the field was absent and the computed list stays; an
    // empty array is a value and replaces it with an empty list.
    std::vector<std::optional<std::vector<std::string>>> stored;
    for (auto& b : doc["bundles"]) {
        if (!b.is_object() || !b.contains("name") || !b["name"].is_string())
            throw InvalidDataException(what + ": a bundle entry without a name");
        bundles.push_back({b["name"].get<std::string>(),
                           b.contains("dependencies") ? names(b["dependencies"], "dependencies") : std::vector<std::string>{}});
        if (b.contains("allDependencies")) stored.emplace_back(names(b["allDependencies"], "allDependencies"));
        else stored.emplace_back(std::nullopt);
    }
    std::shared_ptr<AssetBundleManifest> manifest;
    try {
        manifest = Build(std::move(name), bundles);
    } catch (const ArgumentException& e) {
        // Build reports bad arguments, but here the fault lies in the JSON, so callers get the
        // same exception type as for other bad content.
        throw InvalidDataException(what + ": " + e.what());
    }
    // A stored full list is kept as written once every name in it is known.
    for (size_t i = 0; i < stored.size(); ++i) {
        if (!stored[i]) continue;
        for (auto& d : *stored[i])
            if (!manifest->FindEntry(d))
                throw InvalidDataException(what + ": \"allDependencies\" of \"" + bundles[i].bundle +
                                           "\" names the unknown bundle \"" + d + "\"");
        // Build keeps the input order, so position i is the same bundle in all three lists. Only
        // the names were checked: a stored list that differs from the computed one wins.
        manifest->m_entries[i].allDependencies = std::move(*stored[i]);
    }
    return manifest;
}

std::string AssetBundleManifest::ToJson() const {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    // The full list is written too, so reading the text back keeps it as it stands, order
    // included.
    for (auto& e : m_entries)
        list.push_back({{"name", e.bundle}, {"dependencies", e.dependencies}, {"allDependencies", e.allDependencies}});
    nlohmann::ordered_json doc;
    doc["bundles"] = std::move(list);
    return doc.dump(1, '\t');
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> out;
    for (auto& e : m_entries) out.push_back(e.bundle);
    return out;
}

std::vector<std::string> AssetBundleManifest::GetAllDependencies(const std::string& bundle) const {
    auto* e = FindEntry(bundle);
    // An unknown bundle gives the same empty list as one without dependencies; callers can't tell
    // them apart here.
    return e ? e->allDependencies : std::vector<std::string>{};
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(const std::string& bundle) const {
    auto* e = FindEntry(bundle);
    return e ? e->dependencies : std::vector<std::string>{};
}

AssetBundleManifest::AssetBundleManifest(std::string name, std::vector<Entry> entries)
    : Asset(std::move(name)), m_entries(std::move(entries)) {
    // Positions stay valid because FromJson later replaces only an entry's full list, never its
    // name or place.
    for (size_t i = 0; i < m_entries.size(); ++i) m_index.emplace(m_entries[i].bundle, i);
}

// Matches the exact spelling, case included. The pointer leads into m_entries and lives as long as
// the manifest.
const AssetBundleManifest::Entry* AssetBundleManifest::FindEntry(const std::string& bundle) const {
    auto it = m_index.find(bundle);
    return it == m_index.end() ? nullptr : &m_entries[it->second];
}

} // namespace engine
