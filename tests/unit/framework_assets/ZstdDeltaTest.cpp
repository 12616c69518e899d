/*
 * Builds patches and compressed copies with ZstdDelta, then checks that they restore their input
 * exactly or are refused with InvalidDataException. MakePatch encodes a target against a base;
 * ApplyPatch needs that same base and an upper limit for the output. Compress and Decompress do
 * the same without a base. The helpers produce repeatable data and, with libzstd or byte by byte,
 * frames with the header properties that the limit checks must refuse. Seeds are fixed, so sizes
 * and results do not vary between runs.
 */
#include "framework/assets/ZstdDelta.h"

#include "engine/core/Errors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#define ZSTD_STATIC_LINKING_ONLY // the advanced prefix call, to make frames by hand
#include <zstd.h>

#include <random>
#include <string>

namespace {

using ::testing::HasSubstr;
using Bytes = std::vector<uint8_t>;
using vela::ZstdDelta;

// Random bytes hardly compress, so a small patch must owe its size to matches with the base. The
// same seed gives the same bytes.
Bytes Noise(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// `base` with `length` bytes at `at` replaced by fresh noise.
Bytes Replaced(Bytes base, size_t at, size_t length, uint32_t seed) {
    Bytes fresh = Noise(length, seed);
    // There is no bounds check: at + length must not exceed the size of base.
    std::copy(fresh.begin(), fresh.end(), base.begin() + static_cast<std::ptrdiff_t>(at));
    return base;
}

// A table of rows with 1 in 100 new rows appended.
Bytes Table(int rows, int firstRow) {
    std::string text;
    // A row depends on its number alone, so Table(10100, 0) begins with all of Table(10000, 0) and
    // adds 100 rows.
    for (int i = firstRow; i < firstRow + rows; ++i) text += std::to_string(i) + ";item_" + std::to_string(i * 7919 % 10007) + ";" + std::to_string(i % 97) + "\n";
    return Text(text);
}

// A frame whose header does not say its content size, made with libzstd directly from `base` as raw prefix.
Bytes FrameWithoutSize(const Bytes& base, const Bytes& target) {
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, 0);
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
    // The prefix is referenced, not copied, and applies to the next frame only, so base must
    // outlive the compression call. Raw content mode keeps a base that starts like a dictionary
    // from being parsed as one.
    if (!base.empty()) ZSTD_CCtx_refPrefix_advanced(cctx, base.data(), base.size(), ZSTD_dct_rawContent);
    // The worst-case size gives the single call below enough room to finish the frame.
    Bytes out(ZSTD_compressBound(target.size()));
    ZSTD_outBuffer o{out.data(), out.size(), 0};
    ZSTD_inBuffer i{target.data(), target.size(), 0};
    // Returns the bytes still to be flushed; 0 means the frame is complete. Error codes are
    // nonzero too, so the check covers both.
    size_t left = ZSTD_compressStream2(cctx, &o, &i, ZSTD_e_end);
    EXPECT_EQ(left, 0u);
    ZSTD_freeCCtx(cctx);
    out.resize(o.pos);
    return out;
}

// A valid frame written by hand: a header with the window `1 << windowLog` and
// a 4-byte content size, then `content` as one raw block.
Bytes FrameWithWindow(int windowLog, const std::string& content) {
    // The window byte stores the exponent minus 10 in its upper five bits: 27 gives 17 << 3 = 136,
    // 13 gives 3 << 3 = 24. A windowLog below 10 cannot be expressed.
    Bytes f{0x28, 0xB5, 0x2F, 0xFD, 0x80, static_cast<uint8_t>((windowLog - 10) << 3)};
    const auto n = static_cast<uint32_t>(content.size());
    // Little-endian, lowest byte first, like the block header below.
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(n >> (8 * i)));
    // For "hello", (5 << 3) | 1 = 41. Three bytes are written, which leaves 21 bits for the size,
    // so the content must stay short.
    const uint32_t block = (n << 3) | 1; // last block, raw
    for (int i = 0; i < 3; ++i) f.push_back(static_cast<uint8_t>(block >> (8 * i)));
    f.insert(f.end(), content.begin(), content.end());
    return f;
}

TEST(ZstdDelta, PatchesRebuildTheirTarget) {
    const Bytes large = Noise(3 << 20, 1);
    // Starts with zstd's dictionary magic number: must still be taken as plain bytes.
    Bytes magic = Noise(64 << 10, 2);
    // Overwrites the first four noise bytes; the rest stays random.
    magic[0] = 0x37, magic[1] = 0xA4, magic[2] = 0x30, magic[3] = 0xEC;
    struct Case {
        const char* name;
        Bytes base, target;
    } cases[] = {
        {"a row changed", Text("a;1\nb;2\nc;3\n"), Text("a;1\nb;20\nc;3\n")},
        {"empty base", {}, Text("new file")},
        {"empty target", Text("old file"), {}},
        {"block replaced deep inside", large, Replaced(large, (5 << 19), 4096, 3)},
        {"rows appended", Table(10000, 0), Table(10100, 0)},
        {"base that looks like a dictionary", magic, Replaced(magic, 1000, 100, 4)},
        {"target larger than base", Noise(1000, 5), Noise(100000, 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes patch = ZstdDelta::MakePatch(c.base, c.target);
        EXPECT_EQ(ZstdDelta::ApplyPatch(c.base, patch, c.target.size()), c.target);
        // The size argument is a limit, not a demand: 100 bytes of slack still give the exact
        // target.
        EXPECT_EQ(ZstdDelta::ApplyPatch(c.base, patch, c.target.size() + 100), c.target);
    }
}

// The point of patches: a small change in a large file costs little, also far from the change's position in the base.
TEST(ZstdDelta, SmallChangeInALargeFileMakesASmallPatch) {
    const Bytes base = Noise(8 << 20, 7);
    // base is 8 MiB: its last 2 MiB come first, then its first 6 MiB, so nothing matches at its
    // own offset.
    Bytes moved(base.begin() + (6 << 20), base.end()); // the tail first, then the rest: matches 6 MiB back
    moved.insert(moved.end(), base.begin(), base.begin() + (6 << 20));
    const Bytes target = Replaced(moved, 1 << 20, 64 << 10, 8);
    Bytes patch = ZstdDelta::MakePatch(base, target, 3);
    // The 64 KiB of fresh noise have to be stored, which leaves 16 KiB for everything else.
    // Missing the moved matches would cost megabytes.
    EXPECT_LT(patch.size(), 80u << 10);
    EXPECT_EQ(ZstdDelta::ApplyPatch(base, patch, target.size()), target);
}

TEST(ZstdDelta, DamagedPatchesAreRefused) {
    const Bytes base = Noise(200000, 9);
    const Bytes target = Replaced(base, 100000, 5000, 10);
    const Bytes patch = ZstdDelta::MakePatch(base, target);
    // The 5000 replaced bytes must be in the patch. The minimum size keeps the cut and the flipped
    // byte at its middle away from the first header bytes.
    ASSERT_GT(patch.size(), 100u);
    Bytes twoFrames = patch;
    twoFrames.insert(twoFrames.end(), patch.begin(), patch.end());
    Bytes skippable = {0x50, 0x2A, 0x4D, 0x18, 4, 0, 0, 0, 1, 2, 3, 4};
    struct Case {
        const char* name;
        Bytes patch;
        const char* why;
    } cases[] = {
        {"empty", {}, "truncated"},
        {"not zstd", Text("PK\x03\x04 a zip, not a patch"), "not a zstd frame"},
        {"skippable frame", skippable, "skippable"},
        {"truncated", Bytes(patch.begin(), patch.begin() + static_cast<std::ptrdiff_t>(patch.size() / 2)), "truncated"},
        {"two frames", twoFrames, "bytes after its frame"},
        {"last byte of the checksum", {}, "does not apply"},
        {"a byte of the data", {}, "does not apply"},
    };
    // The last two cases are filled in here by index, 5 and 6, since flipping a bit needs a copy
    // to modify. Inserting a row above them shifts these indices.
    cases[5].patch = patch;
    cases[5].patch.back() ^= 0x01;
    cases[6].patch = patch;
    cases[6].patch[patch.size() / 2] ^= 0x40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ZstdDelta::ApplyPatch(base, c.patch, target.size());
            // Reached when nothing was thrown; an exception of another type leaves the test and
            // fails it as well.
            ADD_FAILURE() << "applied";
        } catch (const engine::InvalidDataException& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.why));
        }
    }
}

TEST(ZstdDelta, PatchAgainstAnotherBaseIsRefused) {
    const Bytes base = Noise(100000, 11);
    const Bytes target = Replaced(base, 5000, 300, 12);
    // Outside bytes 5000 to 5299 target equals base, so the patch refers to nearly all of it and a
    // change at 60000 alters the rebuilt output. References count back from the output position,
    // so a base without its last byte shifts them by one.
    const Bytes patch = ZstdDelta::MakePatch(base, target);
    struct Case {
        const char* name;
        Bytes base;
    } cases[] = {
        {"another file", Noise(100000, 13)},
        {"one byte changed", Replaced(base, 60000, 1, 14)},
        {"the base cut short", Bytes(base.begin(), base.end() - 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(ZstdDelta::ApplyPatch(c.base, patch, target.size()), engine::InvalidDataException);
    }
}

TEST(ZstdDelta, OutputAndWindowAreBoundedBeforeDecoding) {
    const Bytes base = Noise(4096, 15);
    const Bytes zeros(8 << 20, 0);
    const Bytes bomb = ZstdDelta::MakePatch(base, zeros); // 8 MiB from a few hundred bytes
    // Confirms that the patch really is tiny; otherwise the first case would not show that the
    // limit holds against a large expansion.
    ASSERT_LT(bomb.size(), 4096u);
    struct Case {
        const char* name;
        Bytes patch;
        // The caller's limit. 1 << 20 is 1048576, the number the message must name, against 8 MiB
        // declared; the second case has 5 bytes against 4.
        size_t maxOutput;
        const char* why;
    } cases[] = {
        {"a bomb past the expected size", bomb, 1 << 20, "more than the 1048576 expected"},
        {"one byte more than expected", ZstdDelta::MakePatch(base, Text("12345")), 4, "more than the 4 expected"},
        {"no content size", FrameWithoutSize(base, Text("hello")), 100, "does not say its output size"},
        {"a window far beyond base and output", FrameWithWindow(27, "hello"), 100, "asks for a window"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ZstdDelta::ApplyPatch(base, c.patch, c.maxOutput);
            ADD_FAILURE() << "applied";
        } catch (const engine::InvalidDataException& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.why));
        }
    }
    // The same patch passes with its true size as the limit, so the refusal above came from the
    // limit and not from damage.
    EXPECT_EQ(ZstdDelta::ApplyPatch(base, bomb, zeros.size()), zeros);
    // Window 1 << 13 is 8192 bytes, more than the 4096 of base plus 5 of output, and is still
    // accepted; 1 << 27 is 128 MiB and is not.
    EXPECT_EQ(ZstdDelta::ApplyPatch(base, FrameWithWindow(13, "hello"), 100), Text("hello")); // within the limit: read as zstd does
}

TEST(ZstdDelta, CompressedCopiesRoundTripWithinTheirBound) {
    const Bytes table = Table(5000, 0);
    const Bytes copy = ZstdDelta::Compress(table);
    EXPECT_LT(copy.size(), table.size() / 2);
    EXPECT_EQ(ZstdDelta::Decompress(copy, table.size()), table);
    // Empty input still makes a frame, and a limit of 0 accepts its empty output.
    EXPECT_EQ(ZstdDelta::Decompress(ZstdDelta::Compress({}), 0), Bytes{});
    // One byte under the true size is refused, so the limit is exact here as well.
    EXPECT_THROW(ZstdDelta::Decompress(copy, table.size() - 1), engine::InvalidDataException);
    // A patch is no compressed copy: without its base it does not decode.
    const Bytes base = Noise(50000, 17);
    // The limit equals the true size of 50000, so the refusal comes from the absent base, to which
    // nearly the whole patch refers.
    EXPECT_THROW(ZstdDelta::Decompress(ZstdDelta::MakePatch(base, Replaced(base, 10, 10, 18)), 50000), engine::InvalidDataException);
}

} // namespace
