#pragma once
// Real, minimal media files for tests: PNG images and WAV sounds that any
// decoder accepts, made in memory.
#include <cstdint>
#include <string>
#include <vector>

namespace vela::test {

using Bytes = std::vector<uint8_t>;

// An RGB PNG of the given size (grey pixels, uncompressed deflate blocks).
Bytes MakePng(uint32_t width, uint32_t height);

struct WavFormat {
    uint16_t format = 1; // 1 PCM, 3 IEEE float
    uint16_t channels = 1;
    uint32_t sampleRate = 44100;
    uint16_t bitsPerSample = 16;
};
// A WAV of `frames` sample frames of silence. With `extraChunk` a "LIST"
// chunk of odd length (padded) comes before the samples, as editors write.
Bytes MakeWav(const WavFormat& format, uint32_t frames, bool extraChunk = false);

// CRC-32 (the zip and PNG polynomial).
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);

} // namespace vela::test
