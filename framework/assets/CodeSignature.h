#pragma once
// Detached Ed25519 signatures for code that arrives with the resources: the
// resource tool signs each hot module with the private key, the shell checks
// the signature with the public key from the build settings before loading.
// Keys are the raw 32-byte forms; signatures are 64 bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace vela {

using Bytes = std::vector<uint8_t>;

struct Ed25519KeyPair {
    Bytes publicKey;  // 32 bytes
    Bytes privateKey; // 32 bytes (the seed)
};

class CodeSignature {
public:
    static Ed25519KeyPair GenerateKeyPair();
    // Throws engine::CryptographicException for a malformed key.
    static Bytes Sign(const Bytes& privateKey, const Bytes& message);
    // False for a wrong or malformed signature or key; never throws.
    static bool Verify(const Bytes& publicKey, const Bytes& message, const Bytes& signature);

    static std::string ToHex(const Bytes& bytes);
    // Throws engine::FormatException for text that is not even-length hexadecimal.
    static Bytes FromHex(const std::string& hex);
};

} // namespace vela
