/*
 * Checks which paths count as hot modules, where their signatures lie and what a signature covers.
 * Signing ties the bytes to the path, so neither can be swapped under an existing signature.
 */
#include "framework/assets/HotModuleSignature.h"

#include <gtest/gtest.h>

namespace {

using vela::Bytes;
using vela::HotModuleSignature;

TEST(HotModuleSignature, SignatureLiesBesideTheModule) {
    EXPECT_EQ(HotModuleSignature::SignaturePath("HotDlls/Game.dll.bytes"), "HotDlls/Game.dll.bytes.sig");
    struct Case {
        const char* path;
        bool hot;
    } cases[] = {
        {"HotDlls/Game.dll.bytes", true},   {"hotdlls/battle.dll.bytes", true}, {"HotDlls/Sub/X.bytes", true},
        {"HotDlls/Game.dll.bytes.sig", false}, {"HotDlls/", false},            {"HotDllsX/Game.dll.bytes", false},
        {"Txts/HotDlls/Game.dll.bytes", false}, {"Game.dll.bytes", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The folder must come first in the path, in upper or lower case: HotDllsX/ and
        // Txts/HotDlls/ do not match, nor do the bare folder and a .sig file.
        EXPECT_EQ(HotModuleSignature::IsHotModulePath(c.path), c.hot);
    }
}

TEST(HotModuleSignature, SignatureBindsTheModuleNameAndBytes) {
    auto keys = vela::CodeSignature::GenerateKeyPair();
    Bytes module{'\x7f', 'E', 'L', 'F', 9, 8, 7};
    Bytes sig = HotModuleSignature::Sign(keys.privateKey, "HotDlls/Game.dll.bytes", module);
    ASSERT_EQ(sig.size(), 64u);
    // Raw-file keys ignore case, so the name does too.
    EXPECT_TRUE(HotModuleSignature::Verify(keys.publicKey, "hotdlls/game.dll.bytes", module, sig));

    Bytes changed = module;
    // Turns the 9 after the four leading bytes into 8.
    changed[4] ^= 1;
    EXPECT_FALSE(HotModuleSignature::Verify(keys.publicKey, "HotDlls/Game.dll.bytes", changed, sig));
    // Same bytes and signature under another module's name, so this fails on the name alone.
    EXPECT_FALSE(HotModuleSignature::Verify(keys.publicKey, "HotDlls/Battle.dll.bytes", module, sig));
    // A plain signature of the bytes alone is not accepted.
    EXPECT_FALSE(HotModuleSignature::Verify(keys.publicKey, "HotDlls/Game.dll.bytes", module,
                                            vela::CodeSignature::Sign(keys.privateKey, module)));
}

} // namespace
