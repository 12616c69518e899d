#pragma once
// gzip (RFC 1952) compression of whole byte arrays. Compress writes one gzip
// member at the default level. Decompress reads a gzip stream (one member or
// several in a row) and checks every member's CRC-32 and length trailer.
//
// Errors: input that is not gzip (wrong magic, unsupported method, damaged
// deflate data), a truncated stream or a trailer that does not match throws
// engine::InvalidDataException. Thread-safe.
#include <cstdint>
#include <vector>

namespace vela {

class CompressUtility {
public:
    static std::vector<uint8_t> Compress(const std::vector<uint8_t>& data);
    static std::vector<uint8_t> Decompress(const std::vector<uint8_t>& data);
};

} // namespace vela
