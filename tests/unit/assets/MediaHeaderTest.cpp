/*
 * Reads image sizes and clip lengths from generated PNG and WAV bytes, then feeds damaged versions
 * to the same loaders. The good cases vary the numbers so that swapped or misread header fields
 * show up. The bad cases start mostly from one good file and change a few bytes at fixed header
 * offsets, so a refusal can be traced to one rule. A refusal is an InvalidDataException in both
 * formats.
 */
#include "engine/assets/AudioClip.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/Errors.h"

#include "tests/support/SampleMedia.h"

#include <gtest/gtest.h>

namespace {

using vela::test::Bytes;

TEST(Texture2D, SizeComesFromThePngHeader) {
    struct Case { uint32_t w, h; } cases[] = {{1, 1}, {64, 32}, {3, 300}};
    for (auto c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        auto t = engine::Texture2D::FromPng("t", vela::test::MakePng(c.w, c.h));
        EXPECT_EQ(t->width(), static_cast<int>(c.w));
        EXPECT_EQ(t->height(), static_cast<int>(c.h));
        // The asset keeps the encoded bytes unchanged, which also needs MakePng to give the same
        // bytes for the same size.
        EXPECT_EQ(t->encodedBytes(), vela::test::MakePng(c.w, c.h));
    }
}

TEST(Texture2D, DamagedPngHeadersAreRefused) {
    const Bytes good = vela::test::MakePng(4, 4);
    auto withByte = [&](size_t at, uint8_t v) { Bytes b = good; b[at] = v; return b; };
    // Writes a new width, big-endian at offset 16, and then a matching CRC at offset 29. The CRC
    // covers the chunk type and its 13 data bytes, 17 in all from offset 12. Without the new CRC
    // the file would be refused for its checksum and the size rule would go untested.
    auto withSize = [&](uint32_t w) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i) b[16 + i] = static_cast<uint8_t>(w >> (24 - 8 * i));
        uint32_t crc = vela::test::Crc32(b.data() + 12, 17);
        for (int i = 0; i < 4; ++i) b[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        return b;
    };
    // Cutting at 20 bytes keeps the width but loses the height. Setting byte 18 to 0x7F turns
    // width 4 into 0x7F04, a legal size, so only the stale CRC is wrong. 0x80000000 is the first
    // width past the limit.
    struct Case { const char* what; Bytes bytes; } cases[] = {
        {"empty", {}},
        {"truncated header", Bytes(good.begin(), good.begin() + 20)},
        {"bad signature", withByte(1, 'X')},
        {"first chunk not IHDR", withByte(12, 'X')},
        {"header CRC mismatch", withByte(18, 0x7F)},
        {"zero width", withSize(0)},
        {"width above 2^31-1", withSize(0x80000000u)},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(engine::Texture2D::FromPng("t", c.bytes), engine::InvalidDataException);
    }
}

TEST(AudioClip, LengthComesFromTheWavHeader) {
    struct Case {
        const char* what;
        vela::test::WavFormat format;
        uint32_t frames;
        bool extraChunk;
        double seconds;
    } cases[] = {
        {"mono 16-bit PCM", {1, 1, 44100, 16}, 44100, false, 1.0},
        {"stereo 16-bit PCM", {1, 2, 22050, 16}, 11025, false, 0.5},
        {"float 32-bit", {3, 2, 48000, 32}, 120000, false, 2.5},
        {"padded chunk before the samples", {1, 1, 8000, 8}, 2000, true, 0.25},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto clip = engine::AudioClip::Decode("c", vela::test::MakeWav(c.format, c.frames, c.extraChunk));
        // Length is frames divided by sample rate, whatever the channel count: 11025 / 22050 = 0.5
        // for stereo. The expected values are exact in binary.
        EXPECT_DOUBLE_EQ(clip->length(), c.seconds);
        EXPECT_EQ(clip->samples(), c.frames);
        EXPECT_EQ(clip->channels(), c.format.channels);
        EXPECT_EQ(clip->frequency(), static_cast<int>(c.format.sampleRate));
    }
}

TEST(AudioClip, DamagedOrUnsupportedWavIsRefused) {
    const Bytes good = vela::test::MakeWav({}, 100);
    Bytes truncated(good.begin(), good.end() - 10);
    Bytes notWave = good;
    // Byte 8 begins the form type, right after "RIFF" and the size.
    notWave[8] = 'X';
    Bytes adpcm = vela::test::MakeWav({2, 1, 8000, 4}, 100);
    Bytes zeroChannels = good;
    // Byte 22 is the low byte of the little-endian channel count.
    zeroChannels[22] = 0;
    // 36 bytes hold the 12-byte RIFF header and a 24-byte format chunk, so the file ends where the
    // samples' chunk would begin.
    Bytes noData(good.begin(), good.begin() + 36);
    struct Case { const char* what; Bytes bytes; } cases[] = {
        {"empty", {}},
        {"not WAVE", notWave},
        {"data chunk past the end", truncated},
        {"compressed format", adpcm},
        {"zero channels", zeroChannels},
        {"no data chunk", noData},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(engine::AudioClip::Decode("c", c.bytes), engine::InvalidDataException);
    }
}

} // namespace
