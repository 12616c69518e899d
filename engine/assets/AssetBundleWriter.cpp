/*
 * Collects assets in memory and packs them into one zip archive. The typed methods each encode
 * their arguments into stored bytes and hand them to Add, which checks the asset, decodes it once
 * as a trial and appends it. m_byLowerName maps each lower-cased name to a position in m_entries,
 * so the two must grow together. Order matters: sprites have to be added before an atlas that
 * names them, and ToBytes writes entries in the order they were added.
 */
#include "engine/assets/AssetBundleWriter.h"

#include "engine/assets/AssetCodec.h"
#include "engine/assets/BundleFormat.h"
#include "engine/assets/ZipArchive.h"
#include "engine/core/Errors.h"

namespace engine {

namespace {

using Json = nlohmann::ordered_json;

// Keys keep their insertion order in ordered_json, so the same calls give the same bytes.
Bytes JsonBytes(const Json& doc) {
    std::string text = doc.dump(1, '\t');
    return Bytes(text.begin(), text.end());
}

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

} // namespace

AssetBundleWriter::AssetBundleWriter(std::string bundleName) : m_bundleName(std::move(bundleName)) {
    if (m_bundleName.empty()) throw ArgumentException("a bundle needs a name");
}

// All checks run before either container is touched, so a rejected asset leaves the writer as it
// was and the caller may go on adding others.
void AssetBundleWriter::Add(const std::string& name, const std::string& kind, Bytes stored, Json meta) {
    if (auto problem = detail::BundleAssetNameProblem(name); !problem.empty())
        throw ArgumentException("bundle \"" + m_bundleName + "\": asset \"" + name + "\": " + problem);
    if (!detail::IsKnownAssetKind(kind))
        throw ArgumentException("bundle \"" + m_bundleName + "\": asset \"" + name + "\" of the unknown kind \"" + kind + "\"");
    // The lookup ignores ASCII case, so "UI/A.png" is refused once "ui/a.png" is present.
    if (FindEntry(name))
        throw ArgumentException("bundle \"" + m_bundleName + "\": asset \"" + name + "\" added twice");
    if (!meta.is_null() && !meta.is_object())
        throw ArgumentException("bundle \"" + m_bundleName + "\": asset \"" + name + "\": meta is not an object");
    // Read it back as the bundle reader will; an atlas sees the sprites added before it.
    detail::SiblingLoader sibling = [this](const std::string& other) -> std::shared_ptr<Asset> {
        // The asset being added is not in m_entries yet, so an atlas cannot find itself here.
        const Entry* e = FindEntry(other);
        if (!e || e->kind != "Sprite") return nullptr;
        // The sprite is decoded afresh from its stored bytes; front() is the sprite itself, with
        // its texture second in the list.
        return detail::DecodeAsset(e->kind, e->name, e->stored, e->meta, nullptr).front();
    };
    // The decoded objects are dropped; the call is made for the exception it throws on bad
    // content. It must come before stored and meta are moved away below.
    detail::DecodeAsset(kind, name, stored, meta, sibling);
    // The size before the push is the position the new entry will get: 0 for the first asset, 1
    // for the second.
    m_byLowerName.emplace(detail::AsciiLower(name), m_entries.size());
    m_entries.push_back({name, kind, std::move(stored), std::move(meta)});
}

void AssetBundleWriter::AddTextAsset(const std::string& name, Bytes bytes) { Add(name, "TextAsset", std::move(bytes)); }

void AssetBundleWriter::AddDataAsset(const std::string& name, const std::string& recordType, const Json& data) {
    // nlohmann reads a braced list of pairs that start with a string as an object, so this gives
    // {"type": ..., "data": ...}.
    Add(name, "DataAsset", JsonBytes(Json{{"type", recordType}, {"data", data}}));
}

void AssetBundleWriter::AddObjectTemplate(const std::string& name, const std::string& json) {
    Add(name, "ObjectTemplate", TextBytes(json));
}

void AssetBundleWriter::AddTexture(const std::string& name, Bytes png) { Add(name, "Texture2D", std::move(png)); }

void AssetBundleWriter::AddSprite(const std::string& name, Bytes png, std::optional<Rect> rect, Vector2 pivot) {
    Json meta = Json::object();
    // Without a rectangle the key is left out, and DecodeSprite falls back to the full image size.
    if (rect) meta["rect"] = {rect->x, rect->y, rect->width, rect->height};
    meta["pivot"] = {pivot.x, pivot.y};
    Add(name, "Sprite", std::move(png), std::move(meta));
}

void AssetBundleWriter::AddSpriteAtlas(const std::string& name, const std::string& tag,
                                       const std::vector<std::string>& sprites) {
    Add(name, "SpriteAtlas", JsonBytes(Json{{"tag", tag}, {"sprites", sprites}}));
}

void AssetBundleWriter::AddMaterial(const std::string& name, const std::string& shaderName) {
    Add(name, "Material", JsonBytes(Json{{"shader", shaderName}}));
}

void AssetBundleWriter::AddShader(const std::string& name, const std::string& shaderName) {
    Add(name, "Shader", JsonBytes(Json{{"name", shaderName}}));
}

void AssetBundleWriter::AddShaderVariantCollection(const std::string& name,
                                                   const std::vector<ShaderVariantCollection::Variant>& variants) {
    // Starting from an explicit array makes an empty collection come out as [] and not null, which
    // DecodeVariants would reject.
    Json list = Json::array();
    for (auto& v : variants) list.push_back({{"shader", v.shaderName}, {"keywords", v.keywords}});
    Add(name, "ShaderVariantCollection", JsonBytes(Json{{"variants", list}}));
}

void AssetBundleWriter::AddAudioClip(const std::string& name, Bytes encoded) { Add(name, "AudioClip", std::move(encoded)); }

void AssetBundleWriter::AddSkeletonData(const std::string& name, const std::string& json) {
    Add(name, "SkeletonData", TextBytes(json));
}

void AssetBundleWriter::AddBehaviorTree(const std::string& name, const std::string& json) {
    Add(name, "BehaviorTree", TextBytes(json));
}

void AssetBundleWriter::AddManifest(const std::string& name, const AssetBundleManifest& manifest) {
    Add(name, "AssetBundleManifest", TextBytes(manifest.ToJson()));
}

std::vector<std::string> AssetBundleWriter::assetNames() const {
    std::vector<std::string> names;
    for (auto& e : m_entries) names.push_back(e.name);
    return names;
}

// The pointer leads into m_entries, so a later Add may invalidate it; use it at once and don't
// keep it.
const AssetBundleWriter::Entry* AssetBundleWriter::FindEntry(const std::string& name) const {
    auto it = m_byLowerName.find(detail::AsciiLower(name));
    return it == m_byLowerName.end() ? nullptr : &m_entries[it->second];
}

// Changes nothing in the writer, so it can be called repeatedly, also between Adds.
Bytes AssetBundleWriter::ToBytes() const {
    Json assets = Json::array();
    for (auto& e : m_entries) {
        Json a{{"name", e.name}, {"type", e.kind}};
        // An asset added without meta holds a null here and gets no "meta" key in the index.
        if (e.meta.is_object()) a["meta"] = e.meta;
        assets.push_back(std::move(a));
    }
    Json index{{"format", detail::kBundleFormatVersion}, {"bundle", m_bundleName}, {"assets", std::move(assets)}};
    detail::ZipWriter zip;
    zip.Add(detail::kBundleIndexEntry, JsonBytes(index));
    for (auto& e : m_entries) {
        // PNG images are compressed already and are stored as they are.
        bool compressed = e.kind == "Texture2D" || e.kind == "Sprite";
        zip.Add(e.name, e.stored, compressed ? detail::ZipWriter::Compression::Store : detail::ZipWriter::Compression::Deflate);
    }
    return zip.Finish();
}

// The archive is complete in memory before the file is touched, so a failure while building it
// leaves the path alone.
void AssetBundleWriter::WriteToFile(const std::string& path) const { File::WriteAllBytes(path, ToBytes()); }

} // namespace engine
