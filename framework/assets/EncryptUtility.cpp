#include "framework/assets/EncryptUtility.h"

#include "engine/core/Errors.h"
#include "framework/core/Base64.h"

#include <algorithm>
#include <fmt/format.h>
#include <limits>
#include <memory>
#include <openssl/evp.h>

namespace vela {

namespace {

constexpr size_t kBlockSize = 16;

struct CipherCtxDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

// Key and vector bytes are wiped when they go out of scope.
struct KeyMaterial {
    std::vector<uint8_t> key;
    std::vector<uint8_t> iv;
    ~KeyMaterial() {
        OPENSSL_cleanse(key.data(), key.size());
        OPENSSL_cleanse(iv.data(), iv.size());
    }
};

const EVP_CIPHER* CipherForKeyLength(size_t length) {
    switch (length) {
    case 16: return EVP_aes_128_cbc();
    case 24: return EVP_aes_192_cbc();
    case 32: return EVP_aes_256_cbc();
    default: return nullptr;
    }
}

std::vector<uint8_t> DecodeBase64(std::string_view text, const char* what) {
    try {
        return Base64Decode(text);
    } catch (const engine::FormatException& e) {
        // The message names the argument, never its value.
        throw engine::FormatException(fmt::format("AES {} is not valid Base64: {}", what, e.what()));
    }
}

void DecodeKeyMaterial(std::string_view key, std::string_view iv, KeyMaterial& out) {
    out.key = DecodeBase64(key, "key");
    out.iv = DecodeBase64(iv, "vector");
    if (!CipherForKeyLength(out.key.size())) {
        throw engine::CryptographicException(
            fmt::format("AES key must be 16, 24 or 32 bytes, not {}", out.key.size()));
    }
    if (out.iv.size() != kBlockSize) {
        throw engine::CryptographicException(fmt::format("AES vector must be 16 bytes, not {}", out.iv.size()));
    }
}

// Runs the whole input through one cipher context (in pieces that fit the int
// lengths of the EVP interface) and returns the output.
std::vector<uint8_t> Run(const std::vector<uint8_t>& input, const KeyMaterial& km, bool encrypt) {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw std::bad_alloc();
    const EVP_CIPHER* cipher = CipherForKeyLength(km.key.size());
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, km.key.data(), km.iv.data(), encrypt ? 1 : 0) != 1) {
        throw engine::CryptographicException("AES: cannot set up the cipher");
    }
    EVP_CIPHER_CTX_set_padding(ctx.get(), 1);
    // Encryption adds at most one block; decryption never grows the data. One
    // zeroing pass over the result measured faster than growing it piecewise.
    std::vector<uint8_t> output(input.size() + kBlockSize);
    constexpr size_t kPiece = size_t{1} << 30; // EVP lengths are int
    size_t in = 0, out = 0;
    while (in < input.size()) {
        size_t piece = std::min(kPiece, input.size() - in);
        int written = 0;
        if (EVP_CipherUpdate(ctx.get(), output.data() + out, &written, input.data() + in, static_cast<int>(piece)) !=
            1) {
            throw engine::CryptographicException("AES: cipher update failed");
        }
        in += piece;
        out += static_cast<size_t>(written);
    }
    int written = 0;
    if (EVP_CipherFinal_ex(ctx.get(), output.data() + out, &written) != 1) {
        throw engine::CryptographicException(encrypt ? "AES: cannot finish the encryption"
                                                     : "AES: padding is invalid (wrong key or vector, or damaged data)");
    }
    out += static_cast<size_t>(written);
    output.resize(out);
    return output;
}

void CheckCipherLength(size_t size) {
    if (size % kBlockSize != 0 || size == 0) {
        throw engine::CryptographicException(
            fmt::format("AES cipher text must be a non-empty multiple of 16 bytes, not {} bytes", size));
    }
}

// Decrypts `bytes` where they are, then checks and removes the PKCS#7
// padding. EVP's own padding holds back a block between calls, which in-place
// decryption in pieces cannot have, so padding is off and checked here.
void DecryptInPlace(std::vector<uint8_t>& bytes, const KeyMaterial& km) {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw std::bad_alloc();
    if (EVP_DecryptInit_ex(ctx.get(), CipherForKeyLength(km.key.size()), nullptr, km.key.data(), km.iv.data()) != 1) {
        throw engine::CryptographicException("AES: cannot set up the cipher");
    }
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    constexpr size_t kPiece = size_t{1} << 30; // a multiple of the block size
    for (size_t at = 0; at < bytes.size(); at += kPiece) {
        int piece = static_cast<int>(std::min(kPiece, bytes.size() - at));
        int written = 0;
        if (EVP_DecryptUpdate(ctx.get(), bytes.data() + at, &written, bytes.data() + at, piece) != 1 ||
            written != piece) {
            throw engine::CryptographicException("AES: cipher update failed");
        }
    }
    uint8_t pad = bytes.back();
    uint8_t bad = static_cast<uint8_t>(pad == 0 || pad > kBlockSize);
    for (size_t i = 1; i <= kBlockSize; ++i) {
        // Looks at the whole last block whatever the pad says.
        uint8_t inPad = static_cast<uint8_t>(i <= pad);
        bad |= static_cast<uint8_t>(inPad & (bytes[bytes.size() - i] != pad));
    }
    if (bad) throw engine::CryptographicException("AES: padding is invalid (wrong key or vector, or damaged data)");
    bytes.resize(bytes.size() - pad);
}

} // namespace

std::vector<uint8_t> EncryptUtility::AesEncrypt(const std::vector<uint8_t>& plainBytes, std::string_view key,
                                                std::string_view iv) {
    KeyMaterial km;
    DecodeKeyMaterial(key, iv, km);
    return Run(plainBytes, km, true);
}

std::vector<uint8_t> EncryptUtility::AesDecrypt(const std::vector<uint8_t>& cipherBytes, std::string_view key,
                                                std::string_view iv) {
    KeyMaterial km;
    DecodeKeyMaterial(key, iv, km);
    CheckCipherLength(cipherBytes.size());
    return Run(cipherBytes, km, false);
}

std::vector<uint8_t> EncryptUtility::AesDecrypt(std::vector<uint8_t>&& cipherBytes, std::string_view key,
                                                std::string_view iv) {
    KeyMaterial km;
    DecodeKeyMaterial(key, iv, km);
    CheckCipherLength(cipherBytes.size());
    std::vector<uint8_t> bytes = std::move(cipherBytes);
    DecryptInPlace(bytes, km);
    return bytes;
}

} // namespace vela
