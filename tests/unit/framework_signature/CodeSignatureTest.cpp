/*
 * Exercises signing and hex conversion with freshly made key pairs. A signature must verify
 * against its own key and bytes, and a changed or malformed input to Verify must give false,
 * whereas bad hex text and a bad signing key throw.
 */
#include "framework/assets/CodeSignature.h"

#include "engine/core/Errors.h"

#include <gtest/gtest.h>

namespace {

using vela::Bytes;
using vela::CodeSignature;

TEST(CodeSignature, SignedModuleVerifiesAndAnyChangeIsRefused) {
    auto keys = CodeSignature::GenerateKeyPair();
    auto other = CodeSignature::GenerateKeyPair();
    Bytes module{'\x7f', 'E', 'L', 'F', 1, 2, 3, 4};
    Bytes sig = CodeSignature::Sign(keys.privateKey, module);
    ASSERT_EQ(sig.size(), 64u);
    EXPECT_TRUE(CodeSignature::Verify(keys.publicKey, module, sig));

    Bytes tamperedModule = module;
    tamperedModule.back() ^= 1;
    Bytes tamperedSig = sig;
    tamperedSig[10] ^= 0x80;
    struct Case {
        const char* name;
        // A row spoils one of the three inputs and keeps the others valid; the truncated signature
        // has 63 bytes, one short.
        Bytes key, message, signature;
    } refused[] = {
        {"module changed", keys.publicKey, tamperedModule, sig},
        {"signature changed", keys.publicKey, module, tamperedSig},
        {"another key", other.publicKey, module, sig},
        {"signature missing", keys.publicKey, module, {}},
        {"signature truncated", keys.publicKey, module, Bytes(sig.begin(), sig.begin() + 63)},
        {"key malformed", Bytes(31, 1), module, sig},
    };
    for (auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(CodeSignature::Verify(c.key, c.message, c.signature));
    }
}

TEST(CodeSignature, HexRoundTripAndBadText) {
    Bytes b{0x00, 0x7f, 0x80, 0xff};
    EXPECT_EQ(CodeSignature::ToHex(b), "007f80ff");
    EXPECT_EQ(CodeSignature::FromHex("007F80ff"), b);
    // Three digits cannot form whole bytes, and z is not a hex digit.
    EXPECT_THROW(CodeSignature::FromHex("abc"), engine::FormatException);
    EXPECT_THROW(CodeSignature::FromHex("zz"), engine::FormatException);
    EXPECT_THROW(CodeSignature::Sign(Bytes(5), b), engine::CryptographicException);
}

} // namespace
