#include "engine/core/FileHash.h"

#include "engine/core/Crc32.h"
#include "engine/core/Errors.h"
#include "engine/core/FileDescriptor.h"

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <openssl/evp.h>
#include <vector>

namespace engine {

namespace {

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

// The shared hasher of Md5Hex, made at first use and kept for the process
// (never freed, so that late callers during exit still find it).
struct Md5State {
    std::mutex mutex;
    EVP_MD* md = nullptr;
    EVP_MD_CTX* ctx = nullptr;

    Md5State() {
        md = EVP_MD_fetch(nullptr, "MD5", nullptr);
        ctx = EVP_MD_CTX_new();
        if (!md || !ctx) throw CryptographicException("MD5 is not available");
    }
};

Md5State& SharedMd5() {
    static Md5State* state = new Md5State();
    return *state;
}

using Md5Context = std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)>;

// Reads the file from byte 0, feeding the CRC-32 and, with `md5`, the MD5: to
// its end, or with `wholeFile` false only its first `limit` bytes. Reading the
// whole file, more than `limit` bytes is a failure (it grew while being read);
// reading a start, fewer is. `expectedBytes` sizes the buffer.
std::optional<FileHashes> ReadHashing(FileDescriptor& file, int64_t limit, bool wholeFile, EVP_MD_CTX* md5,
                                      int64_t expectedBytes) {
    // Sized to the file (up to 1 MiB): a zeroed 1 MiB buffer for each of
    // thousands of small files costs more than reading them.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::clamp<int64_t>(expectedBytes + 1, 4096, 1 << 20)));
    FileHashes hashes;
    try {
        for (;;) {
            size_t want = buffer.size();
            if (!wholeFile) want = static_cast<size_t>(std::min<int64_t>(want, limit - hashes.size));
            if (want == 0) break;
            const size_t n = file.ReadAt(buffer.data(), want, static_cast<uint64_t>(hashes.size));
            if (n == 0) break;
            hashes.size += static_cast<int64_t>(n);
            if (hashes.size > limit) return std::nullopt;
            hashes.crc32 = Crc32(hashes.crc32, buffer.data(), n);
            if (md5 && EVP_DigestUpdate(md5, buffer.data(), n) != 1) return std::nullopt;
        }
    } catch (const IOError&) {
        return std::nullopt;
    }
    if (!wholeFile && hashes.size != limit) return std::nullopt;
    return hashes;
}

} // namespace

std::optional<FileHashes> HashFile(const std::string& path, int64_t maxBytes) {
    try {
        auto file = FileDescriptor::Open(path, O_RDONLY | O_NOFOLLOW);
        return HashDescriptor(file.get(), maxBytes);
    } catch (const IOError&) {
        return std::nullopt;
    }
}

std::optional<FileHashes> HashDescriptor(int fd, int64_t maxBytes) {
    FileDescriptor file(fd, "cannot read");
    struct Borrowed {
        FileDescriptor& file;
        ~Borrowed() { file.Release(); } // the caller's descriptor stays open
    } borrowed{file};
    struct stat st {};
    try {
        st = file.Stat();
    } catch (const IOError&) {
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode) || st.st_size > maxBytes) return std::nullopt;
    Md5Context ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) return std::nullopt;
    auto hashes = ReadHashing(file, maxBytes, true, ctx.get(), st.st_size);
    if (!hashes) return std::nullopt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1 || length != 16) return std::nullopt;
    hashes->md5 = HexOf(digest, length);
    return hashes;
}

std::optional<uint32_t> Crc32OfFileStart(const std::string& path, uint64_t length) {
    try {
        auto file = FileDescriptor::Open(path, O_RDONLY);
        auto hashes = ReadHashing(file, static_cast<int64_t>(length), false, nullptr,
                                  static_cast<int64_t>(length));
        if (!hashes) return std::nullopt;
        return hashes->crc32;
    } catch (const IOError&) {
        return std::nullopt;
    }
}

std::string Md5Hex(const uint8_t* data, size_t size) {
    Md5State& s = SharedMd5();
    std::lock_guard lock(s.mutex);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestInit_ex(s.ctx, s.md, nullptr) != 1 || EVP_DigestUpdate(s.ctx, data, size) != 1 ||
        EVP_DigestFinal_ex(s.ctx, digest, &length) != 1 || length != 16) {
        throw CryptographicException("MD5 computation failed");
    }
    return HexOf(digest, length);
}

} // namespace engine
