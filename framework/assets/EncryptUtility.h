#pragma once
// AES in CBC mode with PKCS#7 padding for the encrypted raw resource files.
// Key and vector are Base64 texts; the key's length (16, 24 or 32 bytes)
// selects AES-128, -192 or -256, the vector is one 16-byte block. The cipher
// text is exactly the cipher blocks: no header, stored vector or tag.
//
// Errors: a key or vector that is not Base64 throws engine::FormatException;
// a key or vector of the wrong length, cipher text whose length is not a
// multiple of 16 and padding that does not check (wrong key or vector,
// damaged data) throw engine::CryptographicException. Thread-safe.
#include <cstdint>
#include <string_view>
#include <vector>

namespace vela {

class EncryptUtility {
public:
    static std::vector<uint8_t> AesEncrypt(const std::vector<uint8_t>& plainBytes, std::string_view key,
                                           std::string_view iv);
    static std::vector<uint8_t> AesDecrypt(const std::vector<uint8_t>& cipherBytes, std::string_view key,
                                           std::string_view iv);
    // The same, decrypting in the caller's buffer, which it gives up: no second
    // buffer and one pass less over memory (for bytes just read from a file).
    // On failure the buffer is gone too.
    static std::vector<uint8_t> AesDecrypt(std::vector<uint8_t>&& cipherBytes, std::string_view key,
                                           std::string_view iv);
};

} // namespace vela
