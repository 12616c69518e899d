/*
 * Opens zip archives as asset bundles, checks their index and decodes assets on request.
 * LoadFromFile and LoadFromMemory both end in Open, which adds a bundle to the global list only
 * after the whole index has passed. LoadAssetObjects then finds an entry by its lower-case name,
 * reads it from the archive and caches the decoded objects. A null m_zip marks an unloaded bundle,
 * and Release is the one place that sets it.
 */
#include "engine/assets/AssetBundle.h"

#include "engine/assets/AppPackage.h"
#include "engine/assets/AssetCodec.h"
#include "engine/assets/AssetJson.h"
#include "engine/assets/BundleFormat.h"
#include "engine/assets/ZipArchive.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/Format.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace engine {

namespace {

// The engine's loaded bundles, in load order; each stays until unloaded.
std::vector<std::shared_ptr<AssetBundle>>& Loaded() {
    // The list is allocated and never deleted, so it stays usable while other static objects are
    // being destroyed at exit.
    static auto* loaded = new std::vector<std::shared_ptr<AssetBundle>>();
    return *loaded;
}

std::string Described(const std::string& path) { return path.empty() ? "<memory>" : path; }

} // namespace

AssetBundle::AssetBundle(std::string name, std::string path, std::unique_ptr<detail::ZipReader> zip,
                         std::vector<Entry> entries)
    : Object(std::move(name)), m_path(std::move(path)), m_zip(std::move(zip)), m_entries(std::move(entries)) {
    // The map holds positions in m_entries under lower-case names. Open has already refused names
    // that differ only in ASCII case, so no entry is lost here.
    for (size_t i = 0; i < m_entries.size(); ++i) m_byLowerName.emplace(detail::AsciiLower(m_entries[i].name), i);
}

AssetBundle::~AssetBundle() = default;

namespace {

// A path inside a zipped app package ("<package.zip>/MyRes/...") is read from
// the package, like an installed package's streaming assets; any other path
// from the file system.
Bytes ReadBundleFile(const std::string& path) {
    const std::string& root = Application::streamingAssetsPath();
    // With the root "/a/app.zip", the path "/a/app.zip/MyRes/x" is read from the package as
    // "MyRes/x". The test for the slash keeps "/a/app.zipped/x" out, and the length test demands
    // something after the slash.
    if (!root.empty() && path.size() > root.size() + 1 && path.compare(0, root.size(), root) == 0 &&
        path[root.size()] == '/' && AppPackage::IsZip())
        return AppPackage::Read(path.substr(root.size() + 1));
    return File::ReadAllBytes(path);
}

} // namespace

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path) {
    Bytes bytes;
    try {
        bytes = ReadBundleFile(path);
    } catch (const IOError& e) {
        Debug::LogError(Format("Unable to open archive file: {0} ({1})", path, e.what()));
        return nullptr;
    } catch (const InvalidDataException& e) {
        Debug::LogError(Format("Unable to open archive file: {0} ({1})", path, e.what()));
        return nullptr;
    }
    return Open(std::move(bytes), path);
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(Bytes bytes) { return Open(std::move(bytes), ""); }

// Checks only that the archive opens and has an index entry. The index is not parsed and no bundle
// is registered, so Open may still refuse the file.
std::optional<std::string> AssetBundle::ArchiveProblem(const std::string& path) {
    try {
        auto zip = detail::ZipReader::OpenFile(path);
        if (!zip->Locate(detail::kBundleIndexEntry)) return std::string("it has no ") + detail::kBundleIndexEntry;
    } catch (const Exception& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

// Everything is gathered in local variables first, so a failure at any step leaves the loaded list
// untouched and ends in one log line and a null result.
std::shared_ptr<AssetBundle> AssetBundle::Open(Bytes bytes, const std::string& path) {
    std::string bundleName;
    std::unique_ptr<detail::ZipReader> zip;
    std::vector<Entry> entries;
    try {
        zip = detail::ZipReader::OpenMemory(std::move(bytes));
        auto indexAt = zip->Locate(detail::kBundleIndexEntry);
        if (!indexAt) throw InvalidDataException(std::string("no ") + detail::kBundleIndexEntry);
        Bytes indexBytes = zip->Read(*indexAt);
        auto index = detail::ParseAssetJson(std::string_view(reinterpret_cast<const char*>(indexBytes.data()), indexBytes.size()),
                                            detail::kBundleIndexEntry);
        if (!index.is_object()) throw InvalidDataException("the index is not a JSON object");
        // contains has to come before the lookup, because [] on a JSON object that is not const
        // would add a missing key.
        if (!index.contains("format") || index["format"] != detail::kBundleFormatVersion)
            throw InvalidDataException("unsupported bundle format");
        if (!index.contains("bundle") || !index["bundle"].is_string() || index["bundle"].get_ref<const std::string&>().empty())
            throw InvalidDataException("the index names no bundle");
        bundleName = index["bundle"].get<std::string>();
        if (!index.contains("assets") || !index["assets"].is_array()) throw InvalidDataException("the index lists no assets");
        std::set<std::string> seen;
        for (auto& a : index["assets"]) {
            if (!a.is_object() || !a.contains("name") || !a["name"].is_string() || !a.contains("type") ||
                !a["type"].is_string())
                throw InvalidDataException("an index entry without a name or type");
            Entry e{a["name"].get<std::string>(), a["type"].get<std::string>(), nullptr, 0};
            if (auto problem = detail::BundleAssetNameProblem(e.name); !problem.empty())
                throw InvalidDataException("asset \"" + e.name + "\": " + problem);
            if (!detail::IsKnownAssetKind(e.type))
                throw InvalidDataException("asset \"" + e.name + "\" of the unknown kind \"" + e.type + "\"");
            // Lookups ignore ASCII case, so "Hero" and "hero" count as the same asset.
            if (!seen.insert(detail::AsciiLower(e.name)).second)
                throw InvalidDataException("asset \"" + e.name + "\" listed twice");
            if (a.contains("meta")) {
                if (!a["meta"].is_object()) throw InvalidDataException("asset \"" + e.name + "\": meta is not an object");
                // The entry gets its own copy, because the parsed index is gone once this block
                // ends.
                e.meta = std::make_shared<const nlohmann::ordered_json>(a["meta"]);
            }
            // Locating the data now makes a bundle with a missing file fail on opening, not at the
            // first use of that asset.
            auto at = zip->Locate(e.name);
            if (!at) throw InvalidDataException("asset \"" + e.name + "\" has no entry in the archive");
            e.zipIndex = *at;
            entries.push_back(std::move(e));
        }
    } catch (const Exception& e) {
        Debug::LogError(Format("Failed to read data for the AssetBundle '{0}': {1}", Described(path), e.what()));
        return nullptr;
    }
    // Bundles are compared by the name in their index, not by path, so a copy of a loaded bundle
    // under another path is refused too. That name is known only after parsing.
    for (auto& b : Loaded()) {
        if (b->name() == bundleName) {
            Debug::LogError(Format("The AssetBundle '{0}' can't be loaded because another AssetBundle with the same "
                                   "files is already loaded.",
                                   Described(path)));
            return nullptr;
        }
    }
    std::shared_ptr<AssetBundle> bundle(new AssetBundle(bundleName, path, std::move(zip), std::move(entries)));
    // The list holds its own reference, so a bundle stays loaded even when the caller drops the
    // returned pointer.
    Loaded().push_back(bundle);
    return bundle;
}

// The pointer leads into m_entries; LoadAssetObjects relies on that to work out the entry's
// position.
const AssetBundle::Entry* AssetBundle::FindEntry(const std::string& name) const {
    auto it = m_byLowerName.find(detail::AsciiLower(name));
    return it == m_byLowerName.end() ? nullptr : &m_entries[it->second];
}

// The result is empty for an unknown name, an unloaded bundle, a failed decode or an asset already
// being decoded. Only the unloaded bundle and the failed decode are logged.
std::vector<std::shared_ptr<Asset>> AssetBundle::LoadAssetObjects(const std::string& name) {
    if (!m_zip) {
        Debug::LogError(Format("Cannot load \"{0}\": the AssetBundle '{1}' has been unloaded.", name, this->name()));
        return {};
    }
    const Entry* entry = FindEntry(name);
    if (!entry) return {};
    const size_t at = static_cast<size_t>(entry - m_entries.data());
    // The key comes from the entry's own name, so every spelling of it shares one cache slot.
    const std::string key = detail::AsciiLower(entry->name);
    if (auto* cached = m_loaded.Find(key)) return *cached;
    // The same guard stops longer circles: if A asks for B while decoding and B asks for A, the
    // inner request for A comes back empty instead of recursing without end.
    if (!m_decoding.insert(at).second) return {}; // an atlas that names itself
    std::vector<std::shared_ptr<Asset>> objects;
    try {
        Bytes stored = m_zip->Read(entry->zipIndex);
        static const nlohmann::ordered_json kNoMeta;
        objects = detail::DecodeAsset(entry->type, entry->name, stored, entry->meta ? *entry->meta : kNoMeta,
                                      [this](const std::string& sibling) { return LoadAsset<Asset>(sibling); });
    } catch (const Exception& e) {
        // The mark must go on failure as well, or later loads would take the asset for one still
        // being decoded. Failures are not cached, so the next call tries again.
        m_decoding.erase(at);
        Debug::LogError(Format("Failed to load \"{0}\" from the AssetBundle '{1}': {2}", entry->name, this->name(), e.what()));
        return {};
    }
    m_decoding.erase(at);
    m_loaded.Put(key, objects);
    return objects;
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    for (auto& e : m_entries) names.push_back(e.name);
    return names;
}

bool AssetBundle::Contains(const std::string& name) const { return FindEntry(name) != nullptr; }

std::vector<AssetBundle::AssetInfo> AssetBundle::GetAssetInfos() const {
    std::vector<AssetInfo> infos;
    // Names and types outlast an unload, but sizes come from the archive and read as 0 once it is
    // closed.
    for (auto& e : m_entries) infos.push_back({e.name, e.type, m_zip ? m_zip->EntrySize(e.zipIndex) : 0});
    return infos;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    // The archive is gone after the first unload, so a second call does nothing.
    if (!m_zip) return;
    auto self = shared_from_this(); // the loaded list may hold the last reference
    Release(unloadAllLoadedObjects);
    MarkDestroyed();
}

void AssetBundle::FinishDestroy() { Release(false); }

// This can run twice for one bundle: the second time the archive is already null and the list has
// no entry to erase.
void AssetBundle::Release(bool destroyObjects) {
    if (destroyObjects) m_loaded.DestroyAll();
    else m_loaded.Clear();
    m_zip.reset();
    auto& loaded = Loaded();
    auto it = std::find_if(loaded.begin(), loaded.end(), [&](auto& b) { return b.get() == this; });
    // Erasing may drop the last reference to this bundle, so no member may be used after it.
    // Unload holds its own reference for that reason.
    if (it != loaded.end()) loaded.erase(it);
}

void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
    // Each Unload erases from the global list, so the loop needs a copy to walk over.
    auto bundles = Loaded();
    for (auto& b : bundles) b->Unload(unloadAllObjects);
}

// The caller gets a copy, which later loads and unloads do not change and which keeps its bundles
// alive.
std::vector<std::shared_ptr<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() { return Loaded(); }

} // namespace engine
