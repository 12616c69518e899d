#include "framework/assets/IntegrityUtility.h"

#include "engine/core/Crc32.h"
#include "engine/core/Errors.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <openssl/evp.h>
#include <zlib.h>

namespace vela {

namespace {

// The shared hasher, made at first use and kept for the
// process (never freed, so that late callers during exit still find them).
struct Md5State {
    std::mutex mutex;
    EVP_MD* md = nullptr;
    EVP_MD_CTX* ctx = nullptr;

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

std::string HexOf(const unsigned char* digest, unsigned int length) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

} // namespace

std::string IntegrityUtility::CalcMD5(const std::vector<uint8_t>& data) {
    Md5State& s = Md5();
    std::lock_guard lock(s.mutex);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestInit_ex(s.ctx, s.md, nullptr) != 1 || EVP_DigestUpdate(s.ctx, data.data(), data.size()) != 1 ||
        EVP_DigestFinal_ex(s.ctx, digest, &length) != 1 || length != 16) {
        throw engine::CryptographicException("MD5 computation failed");
    }
    return HexOf(digest, length);
}

int64_t IntegrityUtility::CalcCrc32(const std::vector<uint8_t>& data) {
    return static_cast<int64_t>(engine::Crc32(0, data.data(), data.size()));
}

} // namespace vela

namespace vela {

std::optional<IntegrityUtility::FileHashes> IntegrityUtility::HashFile(const std::string& path, int64_t maxBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    std::unique_ptr<int, void (*)(int*)> closer(new int(fd), [](int* f) {
        ::close(*f);
        delete f;
    });
    return HashDescriptor(fd, maxBytes);
}

std::optional<IntegrityUtility::FileHashes> IntegrityUtility::HashDescriptor(int fd, int64_t maxBytes) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes) return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) return std::nullopt;
    FileHashes hashes;
    // Sized to the file (up to 1 MiB): a zeroed 1 MiB buffer for each of
    // thousands of small files costs more than reading them.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::clamp<int64_t>(st.st_size + 1, 4096, 1 << 20)));
    for (;;) {
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(hashes.size));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        hashes.size += n;
        if (hashes.size > maxBytes) return std::nullopt; // it grew while being read
        hashes.crc32 = engine::Crc32(hashes.crc32, buffer.data(), static_cast<size_t>(n));
        if (EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(n)) != 1) return std::nullopt;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1 || length != 16) return std::nullopt;
    hashes.md5 = HexOf(digest, length);
    return hashes;
}

} // namespace vela
