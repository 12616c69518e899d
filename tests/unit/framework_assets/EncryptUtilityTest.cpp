/*
 * Encrypts generated plain texts with AES under Base64 keys and vectors, decrypts them again, and
 * checks sizes, padding, error types and damaged input. Keys and vectors are random for each test,
 * while plain texts come from a fixed formula, so expected bytes can be worked out by hand. A bool
 * parameter runs the suite twice, and the helper Decrypt turns it into a choice of overload.
 * Errors fall into two classes: text that is not Base64 raises FormatException, and wrong lengths
 * or bad padding raise CryptographicException.
 */
#include "framework/assets/EncryptUtility.h"

#include "engine/core/Errors.h"
#include "framework/core/Base64.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using Bytes = std::vector<uint8_t>;
using vela::EncryptUtility;

// The generator is static and seeded once, so successive calls continue one stream and a key and a
// vector drawn in the same test differ. Values change from run to run, so no expectation may
// depend on them.
Bytes RandomBytes(size_t n) {
    static std::mt19937 rng(std::random_device{}());
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
}

// Steps by 7 modulo 256. As 7 is odd, a value comes back only after 256 bytes, so neighbouring
// 16-byte blocks differ and a swapped or repeated block would show.
Bytes Sequence(size_t n, uint8_t start = 0) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(start + i * 7);
    return b;
}

// Every decryption case runs through both overloads: the one that keeps its
// input and the one that decrypts in the caller's buffer.
class EncryptUtilityTest : public ::testing::TestWithParam<bool> {
protected:
    // Fresh key material for each test: tests carry no key literals.
    std::string key = vela::Base64Encode(RandomBytes(32));
    // One AES block of 16 bytes. The 32-byte key above selects AES-256.
    std::string iv = vela::Base64Encode(RandomBytes(16));

    // The moved overload works on a local copy, so a test can go on using its cipher text
    // afterwards. GetParam is valid only while a parameterized test runs, so this helper can't be
    // called from a plain TEST.
    static Bytes Decrypt(const Bytes& cipher, const std::string& k, const std::string& v) {
        if (!GetParam()) return EncryptUtility::AesDecrypt(cipher, k, v);
        Bytes buffer = cipher;
        return EncryptUtility::AesDecrypt(std::move(buffer), k, v);
    }
};

// The generator names the two runs, so a failure reads like
// Overloads/EncryptUtilityTest.PaddingIsChecked/InPlace instead of ending in an index.
INSTANTIATE_TEST_SUITE_P(Overloads, EncryptUtilityTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "InPlace" : "Copying"; });

TEST_P(EncryptUtilityTest, RoundTripsAndPadsToTheNextBlock) {
    struct Case {
        size_t plain;
        size_t cipher;
    } cases[] = {{0, 16}, {1, 16}, {15, 16}, {16, 32}, {17, 32}, {4096, 4112}, {100000, 100016}};
    // The cipher size is (plain / 16 + 1) * 16, because a message that fills its last block still
    // gets a whole block of padding: 15 gives 16, 16 gives 32, and 100000 gives 6251 * 16 =
    // 100016.
    for (auto& c : cases) {
        SCOPED_TRACE(c.plain);
        Bytes plain = Sequence(c.plain);
        Bytes cipher = EncryptUtility::AesEncrypt(plain, key, iv);
        EXPECT_EQ(cipher.size(), c.cipher);
        EXPECT_EQ(Decrypt(cipher, key, iv), plain);
    }
}

TEST_P(EncryptUtilityTest, KeyLengthSelectsTheVariant) {
    // 33 bytes make three blocks, the last with one message byte and 15 padding bytes, so chaining
    // and padding are both used with each key length.
    Bytes plain = Sequence(33);
    for (size_t keyBytes : {16, 24, 32}) {
        SCOPED_TRACE(keyBytes);
        std::string k = vela::Base64Encode(RandomBytes(keyBytes));
        Bytes cipher = EncryptUtility::AesEncrypt(plain, k, iv);
        EXPECT_EQ(Decrypt(cipher, k, iv), plain);
    }
}

TEST_P(EncryptUtilityTest, AnotherVectorChangesOnlyTheFirstBlock) {
    // 40 bytes are padded to 48, so two more blocks follow the one that the vector touches.
    Bytes plain = Sequence(40);
    Bytes cipher = EncryptUtility::AesEncrypt(plain, key, iv);
    Bytes ivBytes = vela::Base64Decode(iv);
    // In CBC mode the vector is XORed into the first decrypted block and nowhere else, so a bit
    // flipped in vector byte 3 flips the same bit of plain byte 3: 21 (0x15) becomes 0x4F.
    ivBytes[3] ^= 0x5A;
    Bytes other = Decrypt(cipher, key, vela::Base64Encode(ivBytes));
    ASSERT_EQ(other.size(), plain.size());
    EXPECT_NE(Bytes(other.begin(), other.begin() + 16), Bytes(plain.begin(), plain.begin() + 16));
    EXPECT_EQ(other[3], plain[3] ^ 0x5A);
    EXPECT_EQ(Bytes(other.begin() + 16, other.end()), Bytes(plain.begin() + 16, plain.end()));

    // A single block: the changed vector lands on the padding byte and fails it.
    Bytes one = EncryptUtility::AesEncrypt(Sequence(15, 1), key, iv); // pad byte 0x01
    Bytes ivPad = vela::Base64Decode(iv);
    ivPad[15] ^= 0x02; // 0x01 -> 0x03, but byte 14 is not 0x03
    // Sequence(15, 1) ends in 1 + 14 * 7 = 99 (0x63), so a claimed padding of three bytes meets
    // 0x63 where 0x03 is needed.
    EXPECT_THROW(Decrypt(one, key, vela::Base64Encode(ivPad)), engine::CryptographicException);
}

TEST_P(EncryptUtilityTest, PaddingIsChecked) {
    // The first cipher block of a 16-byte message decrypts to the message
    // itself, so its last bytes play the padding.
    struct Case {
        const char* name;
        Bytes tail;
        bool valid;
        // Length of the message left once the padding is stripped; read only for valid cases.
        size_t length;
    } cases[] = {
        {"pad 1", {0x01}, true, 15},
        {"pad 4", {0x04, 0x04, 0x04, 0x04}, true, 12},
        {"pad 16", Bytes(16, 0x10), true, 0},
        {"pad 0", {0x00}, false, 0},
        {"pad 17", {0x11}, false, 0},
        {"pad bytes disagree", {0x03, 0x02, 0x03}, false, 0},
        {"pad bytes disagree far", {0x01, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}, false, 0},
        {"pad 2, only the last byte says so", {0x01, 0x02}, false, 0},
        {"pad 16, first byte differs", [] { Bytes b(16, 0x10); b[0] = 0x0F; return b; }(), false, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes block = Sequence(16, 0x40);
        // Overwrites the end of the block with the tail. For "pad 4" bytes 12 to 15 become 0x04,
        // which leaves 12 message bytes; for "pad 16" the whole block is padding and the message
        // is empty.
        std::copy(c.tail.begin(), c.tail.end(), block.end() - static_cast<long>(c.tail.size()));
        Bytes cipher = EncryptUtility::AesEncrypt(block, key, iv);
        // Encrypting 16 bytes gives 32, the second block being real padding. Cutting that off
        // leaves a cipher text whose last block is the crafted one; CBC decrypts a block from
        // itself and its predecessor, so the cut doesn't disturb it.
        cipher.resize(16);
        if (c.valid) {
            Bytes plain = Decrypt(cipher, key, iv);
            EXPECT_EQ(plain, Bytes(block.begin(), block.begin() + static_cast<long>(c.length)));
        } else {
            EXPECT_THROW(Decrypt(cipher, key, iv), engine::CryptographicException);
        }
    }
}

// Calls the moving overload directly and not through Decrypt, whose private copy would hide a
// change to the buffer.
TEST_P(EncryptUtilityTest, InPlaceOverloadLeavesTheBufferAloneOnBadArguments) {
    Bytes cipher = EncryptUtility::AesEncrypt(Sequence(20), key, iv);
    Bytes buffer = cipher;
    // std::move by itself moves nothing; the buffer keeps its bytes only if the overload checks
    // the key before it writes or takes the storage over.
    EXPECT_THROW(EncryptUtility::AesDecrypt(std::move(buffer), "", iv), engine::CryptographicException);
    EXPECT_EQ(buffer, cipher);
    // The same buffer then decrypts with the right key, so a caller may retry after an argument
    // error.
    EXPECT_EQ(EncryptUtility::AesDecrypt(std::move(buffer), key, iv), Sequence(20));
}

TEST_P(EncryptUtilityTest, BadKeysVectorsAndCipherTexts) {
    // 100 bytes are padded to 112, so dropping one byte gives the 111-byte case below, which is
    // not a multiple of 16.
    Bytes cipher = EncryptUtility::AesEncrypt(Sequence(100), key, iv);
    std::string otherKey = vela::Base64Encode(RandomBytes(32));
    struct Case {
        const char* name;
        Bytes cipher;
        std::string key, iv;
        // Separates text that can't be decoded from text that decodes to an unusable length.
        // "AAAA=AAA" has a proper length of eight characters but an equals sign in the middle.
        bool formatError; // else cryptographic
    } cases[] = {
        {"key not Base64", cipher, "not*base64", iv, true},
        {"vector not Base64", cipher, key, "AAAA=AAA", true},
        {"key of 20 bytes", cipher, vela::Base64Encode(RandomBytes(20)), iv, false},
        {"empty key", cipher, "", iv, false},
        {"vector of 8 bytes", cipher, key, vela::Base64Encode(RandomBytes(8)), false},
        {"vector of 32 bytes", cipher, key, vela::Base64Encode(RandomBytes(32)), false},
        {"cipher of 17 bytes", Bytes(cipher.begin(), cipher.begin() + 17), key, iv, false},
        {"cipher of 111 bytes", Bytes(cipher.begin(), cipher.end() - 1), key, iv, false},
        {"empty cipher", Bytes{}, key, iv, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.formatError) EXPECT_THROW(Decrypt(c.cipher, c.key, c.iv), engine::FormatException);
        else EXPECT_THROW(Decrypt(c.cipher, c.key, c.iv), engine::CryptographicException);
    }
    // Encryption checks its arguments by the same rules: 31 key bytes and 15 vector bytes are each
    // one short of a legal length.
    EXPECT_THROW(EncryptUtility::AesEncrypt(Sequence(3), vela::Base64Encode(RandomBytes(31)), iv),
                 engine::CryptographicException);
    EXPECT_THROW(EncryptUtility::AesEncrypt(Sequence(3), key, vela::Base64Encode(RandomBytes(15))),
                 engine::CryptographicException);
    EXPECT_THROW(EncryptUtility::AesEncrypt(Sequence(3), "?", iv), engine::FormatException);
}

TEST_P(EncryptUtilityTest, WrongKeyOrDamagedDataNeverPassesSilently) {
    // With a wrong key the padding check fails, except by chance (about 1 in
    // 256 for a valid-looking last byte); then the bytes differ. Either way the
    // original is never returned.
    Bytes plain = Sequence(64);
    Bytes cipher = EncryptUtility::AesEncrypt(plain, key, iv);
    int failures = 0;
    for (int i = 0; i < 32; ++i) {
        std::string wrong = vela::Base64Encode(RandomBytes(32));
        try {
            EXPECT_NE(Decrypt(cipher, wrong, iv), plain);
        } catch (const engine::CryptographicException&) {
            ++failures;
        }
    }
    // About 32 * 255 / 256, nearly 32, failures are expected, so a bound of 16 leaves ample room
    // for chance while still catching a padding check that has stopped working.
    EXPECT_GT(failures, 16);
    Bytes damaged = cipher;
    // 64 bytes encrypt to 80, so the last block holds padding alone. Changing a bit there garbles
    // that block; should the result look like valid padding by chance, it still can't be sixteen
    // 0x10 bytes, and the message differs.
    damaged.back() ^= 0x80;
    try {
        EXPECT_NE(Decrypt(damaged, key, iv), plain);
    } catch (const engine::CryptographicException&) {
    }
}

} // namespace
