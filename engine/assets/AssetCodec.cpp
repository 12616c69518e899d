/*
 * Turns the stored bytes of one asset into live objects. DecodeAsset picks the decoder by kind:
 * some kinds are built by their own classes, while sprites, atlases, variant collections,
 * materials and shaders are read here with the small JSON helpers. Those helpers report bad
 * content through Bad, so the error names both kind and asset. Nothing is cached, and an atlas
 * reaches its sprites only through the loader the caller passes in.
 */
#include "engine/assets/AssetCodec.h"

#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/AssetJson.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/BehaviorTree.h"
#include "engine/assets/DataAsset.h"
#include "engine/assets/Material.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/ShaderVariantCollection.h"
#include "engine/assets/SkeletonData.h"
#include "engine/assets/SpriteAtlas.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Errors.h"
#include "engine/core/File.h"

#include <algorithm>
#include <cmath>

namespace engine::detail {

namespace {

using Json = nlohmann::ordered_json;

std::string AsText(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Being noreturn, it lets callers use an iterator or value right after the check that calls it,
// with no return of their own.
[[noreturn]] void Bad(const std::string& kind, const std::string& assetName, const std::string& why) {
    throw InvalidDataException(kind + " \"" + assetName + "\": " + why);
}

// Gives a parsed document that is sure to be an object, so callers can use find with a key
// directly.
Json ObjectDocument(const std::string& kind, const std::string& assetName, const Bytes& stored) {
    Json doc = ParseAssetJson(AsText(stored), kind + " \"" + assetName + "\"");
    if (!doc.is_object()) Bad(kind, assetName, "not a JSON object");
    return doc;
}

// A missing field, a value that is not text and an empty text all fail alike, so the result is
// never empty.
std::string TextField(const std::string& kind, const std::string& assetName, const Json& doc, const char* field) {
    auto it = doc.find(field);
    // The end test has to come first, since the later tests dereference the iterator.
    if (it == doc.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
        Bad(kind, assetName, std::string("needs a text \"") + field + "\"");
    return it->get<std::string>();
}

// An empty result means the field is absent. A field that is present but has the wrong size
// throws, and callers ask for 2 or 4 numbers, so their empty() test cannot confuse the two cases.
std::vector<float> Numbers(const std::string& assetName, const Json& meta, const char* field, size_t count) {
    auto it = meta.find(field);
    if (it == meta.end()) return {};
    if (!it->is_array() || it->size() != count) Bad("Sprite", assetName, std::string("\"") + field + "\" needs " + std::to_string(count) + " numbers");
    std::vector<float> out;
    for (auto& v : *it) {
        if (!v.is_number()) Bad("Sprite", assetName, std::string("\"") + field + "\" needs numbers");
        float f = v.get<float>();
        // JSON cannot write infinity, but a number such as 1e300 is valid there and too large for
        // a float, so the check comes after the conversion.
        if (!std::isfinite(f)) Bad("Sprite", assetName, std::string("\"") + field + "\" needs finite numbers");
        out.push_back(f);
    }
    return out;
}

// Decodes the image first because the default rectangle needs its size, then lets meta override
// rectangle, pivot and border one by one.
std::vector<std::shared_ptr<Asset>> DecodeSprite(const std::string& assetName, const Bytes& stored, const Json& meta) {
    std::string objectName = ObjectNameOf(assetName);
    auto texture = Texture2D::FromPng(objectName, stored);
    // Null meta is accepted and leaves every default in place.
    if (!meta.is_null() && !meta.is_object()) Bad("Sprite", assetName, "meta is not an object");
    // A 64 x 32 image gives the rectangle (0, 0, 64, 32).
    Rect rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height()));
    Vector2 pivot(0.5f, 0.5f);
    if (meta.is_object()) {
        if (auto r = Numbers(assetName, meta, "rect", 4); !r.empty()) rect = Rect(r[0], r[1], r[2], r[3]);
        if (auto p = Numbers(assetName, meta, "pivot", 2); !p.empty()) pivot = Vector2(p[0], p[1]);
    }
    std::shared_ptr<Sprite> sprite;
    // Values the Sprite refuses arrive as ArgumentException; here they come from stored data, so
    // they are turned into the InvalidDataException that DecodeAsset promises.
    try {
        sprite = std::make_shared<Sprite>(objectName, texture, rect, pivot);
        if (meta.is_object())
            if (auto b = Numbers(assetName, meta, "border", 4); !b.empty()) sprite->SetBorder(Vector4{b[0], b[1], b[2], b[3]});
    } catch (const ArgumentException& e) {
        Bad("Sprite", assetName, e.what());
    }
    // The sprite must stay first: callers take front() as the main object.
    return {sprite, texture};
}

// Sprites keep the order of the stored list. One that cannot be loaded fails the whole atlas, so
// there is never an atlas with gaps.
std::vector<std::shared_ptr<Asset>> DecodeAtlas(const std::string& assetName, const Bytes& stored,
                                                const SiblingLoader& loadSibling) {
    Json doc = ObjectDocument("SpriteAtlas", assetName, stored);
    std::string tag = TextField("SpriteAtlas", assetName, doc, "tag");
    auto it = doc.find("sprites");
    if (it == doc.end() || !it->is_array()) Bad("SpriteAtlas", assetName, "needs an array \"sprites\"");
    std::vector<std::shared_ptr<Sprite>> sprites;
    for (auto& v : *it) {
        if (!v.is_string()) Bad("SpriteAtlas", assetName, "\"sprites\" holds something other than a name");
        const std::string& spriteName = v.get_ref<const std::string&>();
        // An empty loader, an absent asset and an asset of another type all end as null here and
        // share the error below. With an empty loader, only an atlas that lists no sprites can
        // decode.
        auto sprite = std::dynamic_pointer_cast<Sprite>(loadSibling ? loadSibling(spriteName) : nullptr);
        if (!sprite) Bad("SpriteAtlas", assetName, "names \"" + spriteName + "\", which is not a sprite beside it");
        sprites.push_back(std::move(sprite));
    }
    return {std::make_shared<SpriteAtlas>(ObjectNameOf(assetName), std::move(tag), std::move(sprites))};
}

std::vector<std::shared_ptr<Asset>> DecodeVariants(const std::string& assetName, const Bytes& stored) {
    const char* kind = "ShaderVariantCollection";
    Json doc = ObjectDocument(kind, assetName, stored);
    auto it = doc.find("variants");
    if (it == doc.end() || !it->is_array()) Bad(kind, assetName, "needs an array \"variants\"");
    std::vector<ShaderVariantCollection::Variant> variants;
    for (auto& v : *it) {
        if (!v.is_object()) Bad(kind, assetName, "a variant is not an object");
        ShaderVariantCollection::Variant variant{TextField(kind, assetName, v, "shader"), {}};
        // "keywords" is optional and its absence leaves an empty list, but a value of the wrong
        // type is an error.
        if (auto k = v.find("keywords"); k != v.end()) {
            if (!k->is_array()) Bad(kind, assetName, "\"keywords\" is not an array");
            for (auto& w : *k) {
                if (!w.is_string()) Bad(kind, assetName, "a keyword is not a text");
                variant.keywords.push_back(w.get<std::string>());
            }
        }
        variants.push_back(std::move(variant));
    }
    return {std::make_shared<ShaderVariantCollection>(ObjectNameOf(assetName), std::move(variants))};
}

} // namespace

// This list and the chain of tests in DecodeAsset must name the same kinds. A kind missing here is
// refused by the bundle writer before decoding; one missing there ends in the unknown-kind
// exception.
const std::vector<std::string>& KnownAssetKinds() {
    static const std::vector<std::string> kinds = {
        "TextAsset", "DataAsset",  "ObjectTemplate", "Texture2D",    "Sprite",       "SpriteAtlas",        "Material",
        "Shader",    "ShaderVariantCollection",      "AudioClip",    "SkeletonData", "BehaviorTree", "AssetBundleManifest"};
    return kinds;
}

bool IsKnownAssetKind(const std::string& kind) {
    const auto& kinds = KnownAssetKinds();
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

std::string ObjectNameOf(const std::string& assetName) { return Path::GetFileNameWithoutExtension(assetName); }

// Works byte by byte on A to Z and does not depend on the locale: 'C' is 67 - 65 + 97 = 99, 'c'.
// Bytes of multi-byte UTF-8 characters pass unchanged, so accented letters still differ by case.
std::string AsciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Only Sprite reads meta and only SpriteAtlas calls loadSibling; for other kinds both are ignored,
// so null and an empty function will do.
std::vector<std::shared_ptr<Asset>> DecodeAsset(const std::string& kind, const std::string& assetName,
                                                const Bytes& stored, const nlohmann::ordered_json& meta,
                                                const SiblingLoader& loadSibling) {
    const std::string objectName = ObjectNameOf(assetName);
    if (kind == "TextAsset") return {std::make_shared<TextAsset>(objectName, stored)};
    if (kind == "DataAsset") return {DataAsset::FromJson(objectName, AsText(stored))};
    // The template also receives the full asset name, not just the object name cut from it.
    if (kind == "ObjectTemplate") return {ObjectTemplate::FromJson(objectName, AsText(stored), assetName)};
    if (kind == "Texture2D") return {Texture2D::FromPng(objectName, stored)};
    if (kind == "Sprite") return DecodeSprite(assetName, stored, meta);
    if (kind == "SpriteAtlas") return DecodeAtlas(assetName, stored, loadSibling);
    if (kind == "Material") {
        Json doc = ObjectDocument(kind, assetName, stored);
        return {std::make_shared<Material>(objectName, TextField(kind, assetName, doc, "shader"))};
    }
    if (kind == "Shader") {
        Json doc = ObjectDocument(kind, assetName, stored);
        return {Shader::Create(TextField(kind, assetName, doc, "name"))};
    }
    if (kind == "ShaderVariantCollection") return DecodeVariants(assetName, stored);
    if (kind == "AudioClip") return {AudioClip::Decode(objectName, stored)};
    if (kind == "SkeletonData") return {SkeletonData::FromJson(objectName, AsText(stored))};
    if (kind == "BehaviorTree") return {BehaviorTree::FromJson(objectName, AsText(stored))};
    if (kind == "AssetBundleManifest") return {AssetBundleManifest::FromJson(objectName, AsText(stored))};
    // Reached only when no kind above matched; the comparison is exact, so "sprite" fails too.
    throw InvalidDataException("\"" + assetName + "\": unknown asset kind \"" + kind + "\"");
}

} // namespace engine::detail
