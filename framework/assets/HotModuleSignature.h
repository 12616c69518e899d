#pragma once
// Where a hot module's detached signature lives among the resources: one more
// raw file beside the module, named after it ("HotDlls/Game.dll.bytes" is
// signed by "HotDlls/Game.dll.bytes.sig"). The resource tool writes it; the
// shell reads and checks it before the module is loaded.
//
// The signature file holds the 64-byte Ed25519 signature (CodeSignature) of the
// module's plain bytes, as the asset layer returns them after decryption; like
// every raw file, the signature file itself is stored encrypted.
#include "framework/core/AsciiCase.h"
#include "framework/core/Config.h"

#include <string>

namespace vela {

inline constexpr const char* kHotModuleSignatureSuffix = ".sig";

inline std::string HotModuleSignaturePath(const std::string& modulePath) {
    return modulePath + kHotModuleSignatureSuffix;
}

// Whether a raw file's load path ("HotDlls/Game.dll.bytes", any case) names a
// hot module, which must come signed; its signature file does not.
inline bool IsHotModuleLoadPath(const std::string& loadPath) {
    const std::string lower = AsciiToLower(loadPath);
    const std::string dir = AsciiToLower(Config::kHotDllDirName) + "/";
    const std::string suffix = kHotModuleSignatureSuffix;
    const bool isSignature =
        lower.size() >= suffix.size() && lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0;
    return lower.size() > dir.size() && lower.compare(0, dir.size(), dir) == 0 && !isSignature;
}

// The same for a manifest path ("RawFiles/hotdlls/game.dll.bytes").
inline bool IsHotModuleManifestPath(const std::string& manifestPath) {
    const std::string prefix = std::string(Config::kRawFilesDirName) + "/";
    return manifestPath.compare(0, prefix.size(), prefix) == 0 && IsHotModuleLoadPath(manifestPath.substr(prefix.size()));
}

} // namespace vela
