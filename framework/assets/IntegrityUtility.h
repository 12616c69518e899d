#pragma once
// Content hashes of whole byte arrays: the MD5 digest as 32 lower-case hex
// digits, and the CRC-32 that zlib computes and gzip trailers carry, as a
// non-negative value 0..4294967295 (the form manifests store).
//
// HashFile reads a file once for both, in pieces (for the file workers: it
// blocks on the disk).
//
// CalcMD5 reuses one process-wide hasher; calls are serialised by a lock, so
// it may be called from any thread. CalcCrc32 and HashFile keep no shared
// state (each HashFile call has a hasher of its own), so the workers hash
// files side by side.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vela {

class IntegrityUtility {
public:
    static std::string CalcMD5(const std::vector<uint8_t>& data);
    static int64_t CalcCrc32(const std::vector<uint8_t>& data);

    // What one read of a file found: its length, CRC-32 and MD5 (32 lower-case hex digits).
    struct FileHashes {
        int64_t size = 0;
        uint32_t crc32 = 0;
        std::string md5;
    };
    // The hashes of the file at `path`; none when it cannot be opened or read,
    // is no regular file, or holds more than `maxBytes` bytes (the read stops there).
    static std::optional<FileHashes> HashFile(const std::string& path, int64_t maxBytes);
    // The same for the file open at `fd` (readable), from its first byte; the
    // descriptor's offset is left as it was.
    static std::optional<FileHashes> HashDescriptor(int fd, int64_t maxBytes);
};

} // namespace vela
