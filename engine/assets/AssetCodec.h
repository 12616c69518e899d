#pragma once
// How each kind of asset is stored as bytes, and how those bytes become asset
// objects. Shared by asset bundles, their writer and the built-in resources.
//
//   kind                     stored bytes                         meta (bundle index only)
//   TextAsset                the bytes as they are                -
//   DataAsset                {"type": "...", "data": {...}}        -
//   ObjectTemplate           the template's JSON                  -
//   Texture2D                a PNG file                           -
//   Sprite                   a PNG file                           "rect": [x, y, w, h], "pivot": [x, y]
//   SpriteAtlas              {"tag": "...", "sprites": [names]}   -
//   Material                 {"shader": "<shader name>"}          -
//   Shader                   {"name": "<shader name>"}            -
//   ShaderVariantCollection  {"variants": [{"shader": "...", "keywords": [...]}]}
//   AudioClip                a RIFF/WAVE or Ogg Vorbis file       -
//   SkeletonData             the skeleton's JSON                  -
//   BehaviorTree             {"root": {...}}                      -
//   AssetBundleManifest      see AssetBundleManifest.h            -
//
// An asset's object name is its file name without the extension ("a/b/Btn.png"
// gives "Btn"), except a shader, which is named by its declared name. A sprite
// comes with its texture; an atlas names sprites stored beside it.
#include "engine/assets/Asset.h"
#include "engine/core/File.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine::detail {

bool IsKnownAssetKind(const std::string& kind);
const std::vector<std::string>& KnownAssetKinds();

// The object name of a stored asset: file name without its last extension.
std::string ObjectNameOf(const std::string& assetName);

// Loads a sibling asset (for a sprite atlas's sprites); null when absent.
using SiblingLoader = std::function<std::shared_ptr<Asset>(const std::string& assetName)>;

// The objects made from one stored asset: the main object first, then those
// that come with it. Throws InvalidDataException (naming the asset) for bytes
// that are not a valid asset of that kind, or an unknown kind.
std::vector<std::shared_ptr<Asset>> DecodeAsset(const std::string& kind, const std::string& assetName,
                                                const Bytes& stored, const nlohmann::ordered_json& meta,
                                                const SiblingLoader& loadSibling);

// ASCII lower case, for names compared without regard to case.
std::string AsciiLower(std::string text);

} // namespace engine::detail
