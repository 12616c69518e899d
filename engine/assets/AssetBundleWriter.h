#pragma once
// Builds asset bundle files (format: BundleFormat.h) for the resource tools.
// Every asset is checked as the reader will read it, so a bundle that was
// written loads; a bad name or bad content throws (ArgumentException,
// InvalidDataException) at the Add that brought it. Output is deterministic.
//
//   engine::AssetBundleWriter w("ui/common.ab");
//   w.AddSprite("Assets/UI/Btn.png", pngBytes);
//   w.AddSpriteAtlas("Assets/UI/Common.spriteatlas", "Common", {"Assets/UI/Btn.png"});
//   w.WriteToFile(outPath);
#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/ShaderVariantCollection.h"
#include "engine/core/File.h"
#include "engine/core/Math.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class AssetBundleWriter {
public:
    explicit AssetBundleWriter(std::string bundleName);

    void AddTextAsset(const std::string& name, Bytes bytes);
    void AddDataAsset(const std::string& name, const std::string& recordType, const nlohmann::ordered_json& data);
    void AddObjectTemplate(const std::string& name, const std::string& json);
    void AddTexture(const std::string& name, Bytes png);
    // Without a rectangle the sprite covers the whole image.
    void AddSprite(const std::string& name, Bytes png, std::optional<Rect> rect = std::nullopt,
                   Vector2 pivot = Vector2(0.5f, 0.5f));
    // The sprites are names of sprites added to this bundle before the atlas.
    void AddSpriteAtlas(const std::string& name, const std::string& tag, const std::vector<std::string>& sprites);
    void AddMaterial(const std::string& name, const std::string& shaderName);
    void AddShader(const std::string& name, const std::string& shaderName);
    void AddShaderVariantCollection(const std::string& name, const std::vector<ShaderVariantCollection::Variant>& variants);
    void AddAudioClip(const std::string& name, Bytes encoded); // a WAV or Ogg Vorbis file
    void AddSkeletonData(const std::string& name, const std::string& json);
    void AddBehaviorTree(const std::string& name, const std::string& json);
    void AddManifest(const std::string& name, const AssetBundleManifest& manifest);
    // Any kind from its stored bytes and index meta (AssetCodec.h).
    void Add(const std::string& name, const std::string& kind, Bytes stored,
             nlohmann::ordered_json meta = nlohmann::ordered_json());

    const std::string& bundleName() const { return m_bundleName; }
    std::vector<std::string> assetNames() const;

    Bytes ToBytes() const;
    // A whole-file write: a failure never leaves a partial bundle at `path`.
    void WriteToFile(const std::string& path) const;

private:
    struct Entry {
        std::string name;
        std::string kind;
        Bytes stored;
        nlohmann::ordered_json meta;
    };
    const Entry* FindEntry(const std::string& name) const;

    std::string m_bundleName;
    std::vector<Entry> m_entries;
    std::unordered_map<std::string, size_t> m_byLowerName;
};

} // namespace engine
