#pragma once
// CRC-32 as zlib's crc32 computes it (the gzip and PNG polynomial), folded
// with carry-less multiplication on x86-64 processors that have it (several
// times zlib's table speed), with the CRC32 instructions on arm64 cores that
// have them, and through zlib elsewhere. Chaining works as with
// zlib: start from 0 and pass the previous result.
//
//   uint32_t crc = engine::Crc32(0, data, size);
//   crc = engine::Crc32(crc, more, moreSize);
//
// Any thread; no state.
#include <cstddef>
#include <cstdint>

namespace engine {

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size);

} // namespace engine
