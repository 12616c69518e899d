// The folded CRC-32 against zlib's, over the lengths and alignments where the
// folding's block, lane and tail handling meet, and in chained pieces.
#include "engine/core/Crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace {

// zlib returns its starting value when the buffer is Z_NULL; the second call then runs over the
// data with a size_t length.
uint32_t ZlibCrc(const uint8_t* data, size_t size) {
    return static_cast<uint32_t>(crc32_z(crc32_z(0, Z_NULL, 0), data, size));
}

std::vector<uint8_t> RandomBytes(size_t size) {
    // The fixed seed gives the same bytes on each run, so a failing offset and size can be
    // reproduced.
    std::mt19937 random(12345);
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

TEST(Crc32, MatchesZlibForEveryLengthAndAlignment) {
    const std::vector<uint8_t> bytes = RandomBytes(1 << 16);
    // Sixteen consecutive offsets meet every position within a 16-byte block, wherever the
    // vector's memory begins.
    for (size_t offset = 0; offset < 16; ++offset) {
        for (size_t size = 0; size <= 400; ++size) {
            ASSERT_EQ(engine::Crc32(0, bytes.data() + offset, size), ZlibCrc(bytes.data() + offset, size))
                << "offset " << offset << ", size " << size;
        }
    }
    // These start at offset 1, unlike a plain buffer start; the longest, 65519 bytes, ends at
    // 65520, still inside the 65536.
    for (size_t size : {4095u, 4096u, 4097u, 65535u - 16u}) {
        EXPECT_EQ(engine::Crc32(0, bytes.data() + 1, size), ZlibCrc(bytes.data() + 1, size)) << size;
    }
    const std::vector<uint8_t> zeros(1 << 20, 0), ones(1 << 20, 0xff);
    EXPECT_EQ(engine::Crc32(0, zeros.data(), zeros.size()), ZlibCrc(zeros.data(), zeros.size()));
    EXPECT_EQ(engine::Crc32(0, ones.data(), ones.size()), ZlibCrc(ones.data(), ones.size()));
}

TEST(Crc32, ChainedPiecesGiveTheWholeCrc) {
    const std::vector<uint8_t> bytes = RandomBytes(100000);
    const uint32_t whole = ZlibCrc(bytes.data(), bytes.size());
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        uint32_t crc = 0;
        size_t at = 0;
        while (at < bytes.size()) {
            // A piece is 0 to 4999 bytes, cut to what remains. Zero-length pieces do occur and
            // must hand the running value through unchanged.
            const size_t piece = std::min<size_t>(bytes.size() - at, random() % 5000);
            crc = engine::Crc32(crc, bytes.data() + at, piece);
            at += piece;
        }
        ASSERT_EQ(crc, whole) << "round " << round;
    }
    EXPECT_EQ(engine::Crc32(0, reinterpret_cast<const uint8_t*>("123456789"), 9), 0xCBF43926u) << "the check value";
}

} // namespace
