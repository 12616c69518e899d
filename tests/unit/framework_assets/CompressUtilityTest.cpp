/*
 * Checks gzip compression by round trips and by feeding Decompress damaged streams. Most bad
 * inputs are made from one valid stream by changing, cutting or appending bytes, and each must
 * raise InvalidDataException with a message that fits the damage. The last tests concern the size
 * of the output: the length stored in the trailer is not relied on, and a caller's cap is
 * enforced.
 */
#include "framework/assets/CompressUtility.h"

#include "engine/core/Errors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <random>

namespace {

using ::testing::HasSubstr;
using Bytes = std::vector<uint8_t>;
using vela::CompressUtility;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A fixed seed makes the bytes the same on every run. Noise hardly compresses, so the stream stays
// about as long as the input and can be cut in the middle of its data.
Bytes Noise(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
}

// Repeats a nine-character pattern, which compresses very well, so a small stream grows into a
// large output.
Bytes Repetitive(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>("resource;"[i % 9]);
    return b;
}

TEST(CompressUtility, RoundTrips) {
    struct Case {
        const char* name;
        Bytes data;
    } cases[] = {
        {"empty", {}},
        {"one byte", {0x42}},
        {"text", Text("VersionedResManifest.txt;120;abc;1\n")},
        {"4095 bytes of noise", Noise(4095, 1)},
        {"4097 bytes of noise", Noise(4097, 2)},
        {"1 MiB of noise", Noise(1 << 20, 3)},
        {"8 MiB that compress 1000 to 1", Repetitive(8 << 20)},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes gz = CompressUtility::Compress(c.data);
        // A gzip member has a 10-byte header and an 8-byte trailer, so even empty input gives at
        // least 18 bytes.
        ASSERT_GE(gz.size(), 18u);
        EXPECT_EQ(gz[0], 0x1F);
        EXPECT_EQ(gz[1], 0x8B);
        EXPECT_EQ(gz[2], 8); // deflate
        EXPECT_EQ(CompressUtility::Decompress(gz), c.data);
    }
}

TEST(CompressUtility, ReadsAStreamOfSeveralMembers) {
    Bytes a = CompressUtility::Compress(Text("first "));
    Bytes b = CompressUtility::Compress(Text("second"));
    Bytes both = a;
    // Gzip allows members to be joined end to end, and the result is the joined contents.
    both.insert(both.end(), b.begin(), b.end());
    EXPECT_EQ(CompressUtility::Decompress(both), Text("first second"));
}

TEST(CompressUtility, BadStreamsAreInvalidData) {
    Bytes good = CompressUtility::Compress(Noise(10000, 4));
    // Changes a copy, so good stays valid for the cases that follow.
    auto with = [&](auto change) {
        Bytes b = good;
        change(b);
        return b;
    };
    // The trailer holds the CRC-32 in four bytes and then the length in four. Position size - 8 is
    // therefore the first CRC byte and size - 4 the first length byte, and flipping one bit in
    // either must trigger its own check.
    struct Case {
        const char* name;
        Bytes data;
        const char* fragment;
    } cases[] = {
        {"empty", {}, "empty"},
        {"wrong magic", with([](Bytes& b) { b[0] = 0x1E; }), "incorrect header check"},
        {"zlib stream, not gzip", Bytes{0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}, "incorrect header check"},
        {"unsupported method", with([](Bytes& b) { b[2] = 7; }), "unknown compression method"},
        {"truncated in the header", Bytes(good.begin(), good.begin() + 5), "truncated"},
        {"truncated in the data", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2)), "truncated"},
        {"truncated in the trailer", Bytes(good.begin(), good.end() - 3), "truncated"},
        {"trailer CRC-32 does not match", with([](Bytes& b) { b[b.size() - 8] ^= 1; }), "incorrect data check"},
        {"trailer length does not match", with([](Bytes& b) { b[b.size() - 4] ^= 1; }), "incorrect length check"},
        {"garbage after the member", with([](Bytes& b) { b.push_back(0); b.push_back(0); }),
         "(in what follows member 1): incorrect header check"},
        {"a second member with a bad header", with([](Bytes& b) { b.insert(b.end(), {0x1F, 0x8C, 8, 0}); }),
         "incorrect header check"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            CompressUtility::Decompress(c.data);
            FAIL() << "no error";
        } catch (const engine::InvalidDataException& e) {
            // All cases share one exception type, so the message is what shows that the intended
            // check failed.
            EXPECT_THAT(e.what(), HasSubstr(c.fragment));
        }
    }
}

TEST(CompressUtility, AForgedLengthFieldIsOnlyAHint) {
    // The trailer's length decides the first buffer size; a wrong one must
    // neither overflow nor be believed.
    Bytes gz = CompressUtility::Compress(Noise(70000, 5));
    // The true length is 70000, so 0 and 1 are far too small and 0xFFFFFFFF far too large.
    for (uint32_t isize : {0u, 1u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(isize);
        Bytes b = gz;
        // Writes the length in the last four bytes, lowest byte first, as gzip stores it: 1
        // becomes 1, 0, 0, 0.
        for (int i = 0; i < 4; ++i) b[b.size() - 4 + i] = static_cast<uint8_t>(isize >> (8 * i));
        EXPECT_THROW(CompressUtility::Decompress(b), engine::InvalidDataException);
    }
}

TEST(CompressUtility, OutputStopsAtTheCap) {
    const Bytes plain(1 << 20, 0); // a megabyte of zeros: about a kilobyte of gzip
    const Bytes gz = CompressUtility::Compress(plain);
    EXPECT_EQ(CompressUtility::Decompress(gz, plain.size()), plain) << "exactly the cap is fine";
    try {
        // One byte below the real size of 1048576, which gives the 1048575 in the message. The cap
        // itself is still allowed, so this is the first value that must fail.
        CompressUtility::Decompress(gz, plain.size() - 1);
        FAIL() << "no error";
    } catch (const engine::InvalidDataException& e) {
        EXPECT_THAT(e.what(), HasSubstr("inflates to more than 1048575 bytes"));
    }
}

} // namespace
