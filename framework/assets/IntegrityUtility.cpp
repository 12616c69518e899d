#include "framework/assets/IntegrityUtility.h"

#include "engine/core/Crc32.h"
#include "engine/core/Errors.h"

#include <mutex>
#include <new>
#include <openssl/evp.h>
#include <zlib.h>

namespace vela {

namespace {

// The shared hasher and hex builder, made at first use and kept for the
// process (never freed, so that late callers during exit still find them).
struct Md5State {
    std::mutex mutex;
    EVP_MD* md = nullptr;
    EVP_MD_CTX* ctx = nullptr;
    std::string builder;

    Md5State() {
        md = EVP_MD_fetch(nullptr, "MD5", nullptr);
        ctx = EVP_MD_CTX_new();
        if (!md || !ctx) throw engine::CryptographicException("MD5 is not available");
    }
};

Md5State& Md5() {
    static Md5State* state = new Md5State();
    return *state;
}

} // namespace

std::string IntegrityUtility::CalcMD5(const std::vector<uint8_t>& data) {
    static constexpr char kHex[] = "0123456789abcdef";
    Md5State& s = Md5();
    std::lock_guard lock(s.mutex);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestInit_ex(s.ctx, s.md, nullptr) != 1 || EVP_DigestUpdate(s.ctx, data.data(), data.size()) != 1 ||
        EVP_DigestFinal_ex(s.ctx, digest, &length) != 1 || length != 16) {
        throw engine::CryptographicException("MD5 computation failed");
    }
    s.builder.clear();
    for (unsigned int i = 0; i < length; ++i) {
        s.builder += kHex[digest[i] >> 4];
        s.builder += kHex[digest[i] & 15];
    }
    std::string text = s.builder;
    s.builder.clear();
    return text;
}

int64_t IntegrityUtility::CalcCrc32(const std::vector<uint8_t>& data) {
    return static_cast<int64_t>(engine::Crc32(0, data.data(), data.size()));
}

} // namespace vela
