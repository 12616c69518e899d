#pragma once
// The content hashes of a file from one read of it, in pieces: its length,
// CRC-32 (Crc32.h) and MD5 (32 lower-case hex digits). The one routine that
// hashes files: the update's checks of downloaded, copied and kept files, and
// the CRC-32 of a partial download's first bytes. Reading blocks on the disk:
// for the file workers. Any thread; the file hashes keep no shared state, so
// workers hash files side by side. (Md5Hex hashes bytes in memory with the
// same digest text.)
//
//   if (auto found = engine::HashFile(path, entry.size())) ... found->md5 ...
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace engine {

struct FileHashes {
    int64_t size = 0;
    uint32_t crc32 = 0;
    std::string md5;
};

// The hashes of the regular file at `path` (never through a symbolic link);
// none when it cannot be opened or read, is no regular file, or holds more
// than `maxBytes` bytes (the read stops there).
std::optional<FileHashes> HashFile(const std::string& path, int64_t maxBytes);
// The same for the file open at `fd` (readable), from its first byte; the
// descriptor's offset is left as it was.
std::optional<FileHashes> HashDescriptor(int fd, int64_t maxBytes);
// The CRC-32 of the first `length` bytes of the file at `path`; none when it
// cannot be read or is shorter.
std::optional<uint32_t> Crc32OfFileStart(const std::string& path, uint64_t length);
// The MD5 of bytes in memory, as 32 lower-case hex digits. One process-wide
// hasher, its calls serialised by a lock; throws CryptographicException when
// MD5 is not available.
std::string Md5Hex(const uint8_t* data, size_t size);

} // namespace engine
