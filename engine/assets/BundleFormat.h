#pragma once
// The asset bundle file: a zip archive that any zip tool can list.
//
//   BundleIndex.json        the index, always present:
//       {"format": 1,
//        "bundle": "ui/common.ab",                       the bundle's name
//        "assets": [{"name": "Assets/UI/Btn.png",        the asset's name in the bundle
//                    "type": "Sprite",                   its kind (AssetCodec.h)
//                    "meta": {"pivot": [0.5, 0]}},       optional, per kind
//                   ...]}
//   Assets/UI/Btn.png       one entry per asset, named exactly as the asset,
//   ...                     holding its stored bytes (AssetCodec.h)
//
// Asset names are relative "/"-separated paths without empty, "." or ".."
// parts or backslashes, unique without regard to ASCII case, and never the
// index's own name. Names are looked up without regard to ASCII case.
#include <string>

namespace engine::detail {

constexpr const char* kBundleIndexEntry = "BundleIndex.json";
constexpr int kBundleFormatVersion = 1;

// Why `name` cannot name an asset in a bundle; empty when it can.
std::string BundleAssetNameProblem(const std::string& name);

} // namespace engine::detail
