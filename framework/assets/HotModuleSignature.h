#pragma once
// Where a hot module's detached signature lives among the resources: one more
// raw file beside the module, named after it ("HotDlls/Game.dll.bytes" is
// signed by "HotDlls/Game.dll.bytes.sig"). The resource tool writes it; the
// shell reads and checks it before the module is loaded.
//
// The signature file holds the 64-byte Ed25519 signature (CodeSignature) of the
// module's plain bytes, as the asset layer returns them after decryption; like
// every raw file, the signature file itself is stored encrypted.
#include <string>

namespace vela {

inline constexpr const char* kHotModuleSignatureSuffix = ".sig";

inline std::string HotModuleSignaturePath(const std::string& modulePath) {
    return modulePath + kHotModuleSignatureSuffix;
}

} // namespace vela
