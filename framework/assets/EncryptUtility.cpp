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

// Encrypts the whole input with one cipher context (in pieces that fit the
// int lengths of the EVP interface), padding included.
std::vector<uint8_t> Encrypt(const std::vector<uint8_t>& input, const KeyMaterial& km) {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw std::bad_alloc();
    const EVP_CIPHER* cipher = CipherForKeyLength(km.key.size());
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, km.key.data(), km.iv.data(), 1) != 1) {
        throw engine::CryptographicException("AES: cannot set up the cipher");
    }
    EVP_CIPHER_CTX_set_padding(ctx.get(), 1);
    // Encryption adds at most one block.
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
        throw engine::CryptographicException("AES: cannot finish the encryption");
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

// A decryption context with EVP's padding off: EVP holds back a block between
// calls, which decryption in place or into a buffer grown piece by piece
// cannot have, so the padding is checked by StripPadding.
CipherCtx DecryptContext(const KeyMaterial& km) {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw std::bad_alloc();
    if (EVP_DecryptInit_ex(ctx.get(), CipherForKeyLength(km.key.size()), nullptr, km.key.data(), km.iv.data()) != 1) {
        throw engine::CryptographicException("AES: cannot set up the cipher");
    }
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    return ctx;
}

// Decrypts `size` bytes (whole blocks, at most INT_MAX) from `in` to `out`,
// which may be the same place.
void DecryptBlocks(EVP_CIPHER_CTX* ctx, const uint8_t* in, uint8_t* out, size_t size) {
    const int piece = static_cast<int>(size);
    int written = 0;
    if (EVP_DecryptUpdate(ctx, out, &written, in, piece) != 1 || written != piece) {
        throw engine::CryptographicException("AES: cipher update failed");
    }
}

// Checks and removes the PKCS#7 padding of decrypted bytes.
void StripPadding(std::vector<uint8_t>& bytes) {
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

// Decrypts `bytes` where they are.
void DecryptInPlace(std::vector<uint8_t>& bytes, const KeyMaterial& km) {
    CipherCtx ctx = DecryptContext(km);
    constexpr size_t kPiece = size_t{1} << 30; // a multiple of the block size
    for (size_t at = 0; at < bytes.size(); at += kPiece) {
        DecryptBlocks(ctx.get(), bytes.data() + at, bytes.data() + at, std::min(kPiece, bytes.size() - at));
    }
    StripPadding(bytes);
}

// Decrypts `input` into a new buffer. A vector can only grow by zeroing its
// new bytes, so it grows by small pieces: each is zeroed in the cache and
// overwritten by the cipher before it goes to memory, so the result reaches
// memory once, as a decryption into a ready buffer would. The pieces stay
// below the size from which glibc's memset switches to `rep stosb` (2 KiB),
// whose stores measured slower here than the decryption they precede.
std::vector<uint8_t> DecryptCopy(const std::vector<uint8_t>& input, const KeyMaterial& km) {
    CipherCtx ctx = DecryptContext(km);
    constexpr size_t kPiece = 1024; // a multiple of the block size
    std::vector<uint8_t> output;
    output.reserve(input.size());
    for (size_t at = 0; at < input.size(); at += kPiece) {
        const size_t piece = std::min(kPiece, input.size() - at);
        output.resize(at + piece);
        DecryptBlocks(ctx.get(), input.data() + at, output.data() + at, piece);
    }
    StripPadding(output);
    return output;
}

} // namespace

std::vector<uint8_t> EncryptUtility::AesEncrypt(const std::vector<uint8_t>& plainBytes, std::string_view key,
                                                std::string_view iv) {
    KeyMaterial km;
    DecodeKeyMaterial(key, iv, km);
    return Encrypt(plainBytes, km);
}

std::vector<uint8_t> EncryptUtility::AesDecrypt(const std::vector<uint8_t>& cipherBytes, std::string_view key,
                                                std::string_view iv) {
    KeyMaterial km;
    DecodeKeyMaterial(key, iv, km);
    CheckCipherLength(cipherBytes.size());
    return DecryptCopy(cipherBytes, km);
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
