/*
 * Compares MD5 digests, given as lower-case hex text, and CRC-32 values, given as 64-bit integers,
 * with known results. A last test computes the same digest from four threads at once.
 */
#include "framework/assets/IntegrityUtility.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

using Bytes = std::vector<uint8_t>;
using vela::IntegrityUtility;

// Copies by the string's own length, so the zero bytes of std::string(3, '\0') reach the digest.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(IntegrityUtility, Md5KnownDigests) {
    struct Case {
        std::string data;
        const char* md5;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(3, '\0'), "693e9af84d3dfcc71e640e005bdc5e2e"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.md5);
        EXPECT_EQ(IntegrityUtility::CalcMD5(Text(c.data)), c.md5);
    }
}

TEST(IntegrityUtility, Crc32IsNonNegativeAlsoWithTheTopBitSet) {
    struct Case {
        std::string data;
        int64_t crc;
    } cases[] = {
        {"", 0},
        {"123456789", 0xCBF43926LL}, // the CRC-32 check value, top bit set
        {"a", 0xE8B7BE43LL},
        {"abc", 0x352441C2LL},
        {std::string(32, '\xFF'), 0xFF6CAB0BLL},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.data);
        int64_t crc = IntegrityUtility::CalcCrc32(Text(c.data));
        EXPECT_EQ(crc, c.crc);
        // Returned through a signed 32-bit type, 0xCBF43926 would become -873187034; the wider
        // type must hold the unsigned value 3421780262.
        EXPECT_GE(crc, 0);
        EXPECT_LE(crc, 4294967295LL);
    }
}

TEST(IntegrityUtility, Md5IsSafeFromSeveralThreads) {
    std::vector<std::thread> threads;
    std::vector<std::string> results(4);
    for (int t = 0; t < 4; ++t) {
        // Takes t by value because the loop goes on changing it. Each thread writes its own
        // element of a vector sized beforehand, so the results need no lock.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) results[t] = IntegrityUtility::CalcMD5(Text("abc"));
        });
    }
    // Joining before the comparison makes the threads' writes visible here.
    for (auto& th : threads) th.join();
    for (auto& r : results) EXPECT_EQ(r, "900150983cd24fb0d6963f7d28e17f72");
}

} // namespace
