/*
 * Puts the player back to two fixed test URLs before each test and passes the manifest helpers on,
 * so that derived tests can script answers under the same addresses the player was given.
 */
#pragma once
// A player for version-update tests (tests/support/VerUpdatePlayer.h) on the
// manual clock with the scripted transport.
#include "framework/core/AppConfig.h"
#include "framework/core/Config.h"
#include "tests/support/VerUpdatePlayer.h"
#include "tests/unit/verupdate/TransferTestFixture.h"

#include <string>

namespace vela::test {

class VerUpdateTest : public ScriptedTransferTest {
protected:
    static constexpr const char* kResUpdateURL = "http://cdn.test/res";
    static constexpr const char* kFetchUpdateURL = "http://svc.test/api";

    void SetUp() override {
        // The base goes first: it resets the engine and clears the scripted transport, and the
        // player is set up after that.
        ScriptedTransferTest::SetUp();
        VerUpdatePlayer::Reset(kFetchUpdateURL, kResUpdateURL);
    }

    static std::string ManifestText(const std::string& resVersion, const std::string& entries) {
        return VerUpdatePlayer::ManifestText(resVersion, entries);
    }
    static void WriteBuiltInManifest(const std::string& text) { VerUpdatePlayer::WriteBuiltInManifest(text); }
    static void WritePersistentManifest(const std::string& text) { VerUpdatePlayer::WritePersistentManifest(text); }
};

} // namespace vela::test
