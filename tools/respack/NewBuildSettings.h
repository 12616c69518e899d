#pragma once
// A build settings file of a game's own (`respack keygen --settings FILE`):
// a fresh resource cipher key and vector and the public key of a new signing
// pair, in the format that cmake/EmbedBuildSettings.cmake and
// vela::BuildSettings read:
//
//   {"aesKey": "<Base64 of 32 random bytes>", "aesIV": "<Base64 of 16 random bytes>",
//    "attributionApiKey": "", "hotCodeSigningPublicKey": "<64 hexadecimal digits>"}
//
// The file holds the build's secrets: it is created readable by its owner
// only, and no value of it is ever printed.
#include <string>

namespace respack {

// Writes the file. Throws PackError when it is already there (unless
// `overwrite`), when it cannot be written, or when the system has no source
// of random bytes.
void WriteNewBuildSettings(const std::string& path, const std::string& publicKeyHex, bool overwrite);

} // namespace respack
