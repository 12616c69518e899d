/*
 * Wraps OpenSSL's Ed25519 calls and converts bytes to and from hexadecimal text. Keys travel as
 * raw byte arrays: GenerateKeyPair exports them through RawKey, and Sign and Verify rebuild an
 * OpenSSL key object on each call, so no state is kept between calls. Sign throws when an OpenSSL
 * call fails, whereas Verify returns false.
 */
#include "framework/assets/CodeSignature.h"

#include "engine/core/Errors.h"

#include <memory>
#include <openssl/evp.h>

namespace vela {

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// Asks OpenSSL twice: with a null buffer the call only reports the length, then the second call
// fills a buffer of that size.
Bytes RawKey(EVP_PKEY* key, bool isPrivate) {
    size_t len = 0;
    int ok = isPrivate ? EVP_PKEY_get_raw_private_key(key, nullptr, &len) : EVP_PKEY_get_raw_public_key(key, nullptr, &len);
    if (ok != 1) throw engine::CryptographicException("cannot read the key");
    Bytes out(len);
    ok = isPrivate ? EVP_PKEY_get_raw_private_key(key, out.data(), &len) : EVP_PKEY_get_raw_public_key(key, out.data(), &len);
    if (ok != 1) throw engine::CryptographicException("cannot read the key");
    return out;
}

} // namespace

Ed25519KeyPair CodeSignature::GenerateKeyPair() {
    EVP_PKEY* raw = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                   EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1)
        throw engine::CryptographicException("cannot generate an Ed25519 key");
    // Takes ownership before the exports, so the key is freed even if RawKey throws.
    Pkey key(raw);
    // The order must match the fields of Ed25519KeyPair, public key first; both are byte vectors,
    // so a swap would still compile.
    return {RawKey(key.get(), false), RawKey(key.get(), true)};
}

Bytes CodeSignature::Sign(const Bytes& privateKey, const Bytes& message) {
    if (privateKey.size() != 32) throw engine::CryptographicException("an Ed25519 private key has 32 bytes");
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, privateKey.data(), privateKey.size()));
    MdCtx ctx(EVP_MD_CTX_new());
    // The digest argument stays null because Ed25519 does its own hashing. It also needs the whole
    // message at once, hence the one-shot EVP_DigestSign below instead of update calls.
    if (!key || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        throw engine::CryptographicException("cannot use the signing key");
    Bytes sig(64);
    size_t len = sig.size();
    if (EVP_DigestSign(ctx.get(), sig.data(), &len, message.data(), message.size()) != 1)
        throw engine::CryptographicException("signing failed");
    sig.resize(len);
    return sig;
}

bool CodeSignature::Verify(const Bytes& publicKey, const Bytes& message, const Bytes& signature) {
    if (publicKey.size() != 32 || signature.size() != 64) return false;
    Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()));
    MdCtx ctx(EVP_MD_CTX_new());
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // Only 1 means a valid signature. OpenSSL can return 0 or a negative value on failure, and a
    // plain truth test would take a negative one for success.
    return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

std::string CodeSignature::ToHex(const Bytes& bytes) {
    static const char* kHex = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        // The high half comes first, so the byte 63 (0x3F) is written as "3f".
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

Bytes CodeSignature::FromHex(const std::string& hex) {
    if (hex.size() % 2) throw engine::FormatException("hexadecimal text of odd length");
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw engine::FormatException(std::string("not a hexadecimal digit: ") + c);
    };
    Bytes out(hex.size() / 2);
    // Each byte takes two digits, the first as the high half: "3F" gives 3 << 4 | 15, which is 63.
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
    return out;
}

} // namespace vela
