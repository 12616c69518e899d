#pragma once
// Content hashes of whole byte arrays: the MD5 digest as 32 lower-case hex
// digits, and the CRC-32 that zlib computes and gzip trailers carry, as a
// non-negative value 0..4294967295 (the form manifests store).
//
// CalcMD5 reuses one process-wide hasher; calls are serialised by a lock, so
// it may be called from any thread. CalcCrc32 keeps no state.
#include <cstdint>
#include <string>
#include <vector>

namespace vela {

class IntegrityUtility {
public:
    static std::string CalcMD5(const std::vector<uint8_t>& data);
    static int64_t CalcCrc32(const std::vector<uint8_t>& data);
};

} // namespace vela
