#pragma once
// The Ed25519 key pair that signs hot modules, kept as two small text files
// of hexadecimal digits:
//   hot-code-signing.key   the private key (32 bytes), readable by its owner only;
//                          never goes into a package or onto a server
//   hot-code-signing.pub   the public key (32 bytes); its text is the value of
//                          "hotCodeSigningPublicKey" in the build settings
#include "framework/assets/CodeSignature.h"

#include <string>

namespace respack {

constexpr const char* kPrivateKeyFileName = "hot-code-signing.key";
constexpr const char* kPublicKeyFileName = "hot-code-signing.pub";

struct GeneratedKeys {
    std::string privateKeyPath;
    std::string publicKeyPath;
    std::string publicKeyHex;
};

// Writes a new pair into `dir` (made when missing). Throws PackError when a key
// file is already there, unless `overwrite`.
GeneratedKeys GenerateSigningKeys(const std::string& dir, bool overwrite);
// Reads a private key file. Throws PackError for a missing file or one that is
// not 64 hexadecimal digits.
vela::Bytes LoadSigningKey(const std::string& path);
// Whether signatures made with `privateKey` verify with the public key given as
// hexadecimal text (false for text that is not a key).
bool SigningKeyMatches(const vela::Bytes& privateKey, const std::string& publicKeyHex);

} // namespace respack
