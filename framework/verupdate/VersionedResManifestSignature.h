#pragma once
// The detached signature of a version manifest: respack signs the manifest's
// bytes with the key that signs hot modules and publishes the 64-byte Ed25519
// signature beside it on the resource server ("<manifest name>.sig"); the
// player checks it with the build's public key before it reads the manifest.
#include "framework/assets/CodeSignature.h"

#include <string>

namespace vela {

inline constexpr const char* kVersionedResManifestSignatureSuffix = ".sig";

inline std::string VersionedResManifestSignatureName(const std::string& manifestName) {
    return manifestName + kVersionedResManifestSignatureSuffix;
}

// Whether `signature` is the build's trusted signature of `manifestBytes`;
// false also when the build has no usable public key. Never throws.
bool VerifyVersionedResManifestSignature(const Bytes& manifestBytes, const Bytes& signature);

} // namespace vela
