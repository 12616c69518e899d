#pragma once
// Content hashes of whole byte arrays: the MD5 digest as 32 lower-case hex
// digits, and the CRC-32 that zlib computes and gzip trailers carry, as a
// non-negative value 0..4294967295 (the form manifests store).
//
// Both, and HashFile and HashDescriptor, are the engine's (FileHash.h, Crc32.h):
// any thread.
#include "engine/core/FileHash.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vela {

class IntegrityUtility {
public:
    static std::string CalcMD5(const std::vector<uint8_t>& data);
    static int64_t CalcCrc32(const std::vector<uint8_t>& data);

    using FileHashes = engine::FileHashes;
    static std::optional<FileHashes> HashFile(const std::string& path, int64_t maxBytes) {
        return engine::HashFile(path, maxBytes);
    }
    static std::optional<FileHashes> HashDescriptor(int fd, int64_t maxBytes) { return engine::HashDescriptor(fd, maxBytes); }
};

} // namespace vela
