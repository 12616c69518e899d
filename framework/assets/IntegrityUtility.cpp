/*
 * Passes whole byte arrays to the engine's hash routines; the CRC starts from 0 and is widened to
 * 64 bits.
 */
#include "framework/assets/IntegrityUtility.h"

#include "engine/core/Crc32.h"

namespace vela {

std::string IntegrityUtility::CalcMD5(const std::vector<uint8_t>& data) { return engine::Md5Hex(data.data(), data.size()); }

int64_t IntegrityUtility::CalcCrc32(const std::vector<uint8_t>& data) {
    return static_cast<int64_t>(engine::Crc32(0, data.data(), data.size()));
}

} // namespace vela
