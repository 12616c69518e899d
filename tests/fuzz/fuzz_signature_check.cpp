// The detached signature checks of a manifest and of a hot module: whatever
// bytes come as the signature, the key or the message, the check answers
// without failing, and only the true signature of the message passes.
#include "framework/assets/CodeSignature.h"
#include "framework/verupdate/VersionedResManifestSignature.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const vela::Ed25519KeyPair keys = vela::CodeSignature::GenerateKeyPair();
    const vela::Bytes input(data, data + size);
    // The first 64 bytes (or fewer) are the signature, the rest the message.
    const size_t split = size < 64 ? size : 64;
    const vela::Bytes signature(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(split));
    const vela::Bytes message(input.begin() + static_cast<std::ptrdiff_t>(split), input.end());
    if (vela::VerifyVersionedResManifestSignature(message, signature)) std::abort(); // nobody here holds the build's key
    if (vela::CodeSignature::Verify(keys.publicKey, message, signature)) std::abort();
    vela::CodeSignature::Verify(signature, message, input); // a key of any length
    const vela::Bytes good = vela::CodeSignature::Sign(keys.privateKey, message);
    if (!vela::CodeSignature::Verify(keys.publicKey, message, good)) std::abort();
    vela::Bytes flipped = message;
    if (!flipped.empty()) {
        flipped[size % flipped.size()] ^= 0x01;
        if (vela::CodeSignature::Verify(keys.publicKey, flipped, good)) std::abort();
    }
    return 0;
}
