#pragma once
// Where the app takes its resources from, and what its package holds. Every
// user treats a value outside the members as unsupported: the Check functions
// raise a not-supported error for one.
#include <cstdint>

namespace vela {

enum class ResUseMode : int32_t {
    EditorAsset = 0,    // development only: assets straight from the source tree, no bundles
    OnlyBuiltIn = 1,    // only what the package holds, no resource update
    AllowHotUpdate = 2, // resources may be updated from the resource server
};

enum class BuiltInResType : int32_t {
    NoVersion = 0, // plain names, no versioned manifest in the package
    Versioned = 1, // a versioned manifest and versioned file names
    Empty = 2,     // no resources in the package
};

// The value itself, or a NotSupportedException naming it.
ResUseMode CheckResUseMode(ResUseMode mode);
BuiltInResType CheckBuiltInResType(BuiltInResType type);

} // namespace vela
