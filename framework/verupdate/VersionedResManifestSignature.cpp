/*
 * Checks a manifest's signature against the public key from the build settings; a key that cannot
 * be obtained or decoded counts as a failed check.
 */
#include "framework/verupdate/VersionedResManifestSignature.h"

#include "engine/core/Errors.h"
#include "framework/core/BuildSettings.h"

namespace vela {

bool VerifyVersionedResManifestSignature(const Bytes& manifestBytes, const Bytes& signature) {
    Bytes publicKey;
    try {
        publicKey = CodeSignature::FromHex(BuildSettings::Instance().hotCodeSigningPublicKey());
    } catch (const engine::Exception&) {
        return false;
    }
    return CodeSignature::Verify(publicKey, manifestBytes, signature);
}

} // namespace vela
