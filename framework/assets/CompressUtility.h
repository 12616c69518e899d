#pragma once
// gzip (RFC 1952) compression of whole byte arrays. Compress writes one gzip
// member at the default level. Decompress reads a gzip stream (one member or
// several in a row) and checks every member's CRC-32 and length trailer.
//
// Errors: input that is not gzip (wrong magic, unsupported method, damaged
// deflate data), a truncated stream, a trailer that does not match or output
// beyond the cap throws engine::InvalidDataException. Thread-safe.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vela {

class CompressUtility {
public:
    static std::vector<uint8_t> Compress(const std::vector<uint8_t>& data);
    // Output is never larger than this unless a caller asks for more.
    static constexpr size_t kDefaultMaxOutputBytes = 256u << 20;

    // Stops as soon as the output would pass `maxOutputBytes` (a "zip bomb").
    static std::vector<uint8_t> Decompress(const std::vector<uint8_t>& data,
                                           size_t maxOutputBytes = kDefaultMaxOutputBytes);
};

} // namespace vela
