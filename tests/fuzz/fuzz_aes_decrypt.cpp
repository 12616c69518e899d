// AES decryption of arbitrary bytes. Even first bytes use a fixed test key, so
// that the padding check is what decides; odd first bytes take the key and
// vector texts from the input, so that Base64 and length checks are reached.
// Both overloads (copying and in place) must agree, and a decryption that
// succeeds must encrypt back to the same cipher text.
#include "framework/assets/EncryptUtility.h"
#include "framework/core/Base64.h"

#include "engine/core/Errors.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace {

std::string Counting(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i);
    return vela::Base64Encode(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string kTestKey = Counting(32);
    static const std::string kTestIV = Counting(16);
    if (size == 0) return 0;
    std::string key = kTestKey, iv = kTestIV;
    size_t pos = 1;
    if (data[0] & 1) {
        // [keyLength][key text][ivLength][iv text][cipher]
        auto take = [&](std::string& out) {
            if (pos >= size) return false;
            size_t n = data[pos++] % 64;
            if (n > size - pos) n = size - pos;
            out.assign(reinterpret_cast<const char*>(data + pos), n);
            pos += n;
            return true;
        };
        if (!take(key) || !take(iv)) return 0;
    }
    std::vector<uint8_t> cipher(data + pos, data + size);
    auto decrypt = [&](bool inPlace) -> std::optional<std::vector<uint8_t>> {
        try {
            if (!inPlace) return vela::EncryptUtility::AesDecrypt(cipher, key, iv);
            std::vector<uint8_t> buffer = cipher;
            return vela::EncryptUtility::AesDecrypt(std::move(buffer), key, iv);
        } catch (const engine::CryptographicException&) {
            return std::nullopt;
        } catch (const engine::FormatException&) {
            return std::nullopt;
        }
    };
    std::optional<std::vector<uint8_t>> plain = decrypt(false);
    if (plain != decrypt(true)) std::abort();
    if (plain && vela::EncryptUtility::AesEncrypt(*plain, key, iv) != cipher) std::abort();
    return 0;
}
