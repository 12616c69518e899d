#include "framework/core/BuildSettings.h"

#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "framework/core/Base64.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(BuildSettings, TheRepositorySettingsHoldAKeyAndVectorOfTheRightShape) {
    const auto& settings = vela::BuildSettings::Instance();
    EXPECT_EQ(&settings, &vela::BuildSettings::Instance());
    EXPECT_EQ(settings.aesKey().size(), 44u);
    EXPECT_TRUE(settings.aesKey().ends_with("=") && !settings.aesKey().ends_with("=="));
    EXPECT_EQ(vela::Base64Decode(settings.aesKey()).size(), 32u);
    EXPECT_EQ(settings.aesIV().size(), 24u);
    EXPECT_TRUE(settings.aesIV().ends_with("=="));
    EXPECT_EQ(vela::Base64Decode(settings.aesIV()).size(), 16u);
    EXPECT_EQ(settings.attributionApiKey().size(), 32u);
    EXPECT_EQ(vela::BuildSettings::DefaultPath(), std::string(VELA_SOURCE_DIR) + "/config/build-settings.json");
}

TEST(BuildSettings, BadSettingsNameTheFieldButNeverTheValue) {
    const std::string key = vela::Base64Encode(std::vector<uint8_t>(33, 's')); // one byte too long
    struct Case {
        const char* name;
        std::string json;
        const char* fragment;
    } cases[] = {
        {"not JSON", "{", "not a JSON object"},
        {"not an object", "[1]", "not a JSON object"},
        {"missing key", R"({"aesIV":"AAAAAAAAAAAAAAAAAAAAAA==","attributionApiKey":"","hotCodeSigningPublicKey":""})",
         "\"aesKey\" is missing"},
        {"key not text",
         R"({"aesKey":5,"aesIV":"AAAAAAAAAAAAAAAAAAAAAA==","attributionApiKey":"","hotCodeSigningPublicKey":""})",
         "\"aesKey\" is not text"},
        {"key not Base64",
         R"({"aesKey":"s3cr3t!!","aesIV":"AAAAAAAAAAAAAAAAAAAAAA==","attributionApiKey":"","hotCodeSigningPublicKey":""})",
         "\"aesKey\" is not valid Base64"},
        {"key of the wrong length",
         R"({"aesKey":")" + key + R"(","aesIV":"AAAAAAAAAAAAAAAAAAAAAA==","attributionApiKey":"","hotCodeSigningPublicKey":""})",
         "\"aesKey\" must decode to 32 bytes"},
        {"vector of the wrong length",
         R"({"aesKey":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=","aesIV":"AAAA","attributionApiKey":"","hotCodeSigningPublicKey":""})",
         "\"aesIV\" must decode to 16 bytes"},
        {"later key missing",
         R"({"aesKey":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=","aesIV":"AAAAAAAAAAAAAAAAAAAAAA==","attributionApiKey":""})",
         "\"hotCodeSigningPublicKey\" is missing"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            vela::BuildSettings::Parse(c.json);
            FAIL() << "no error";
        } catch (const engine::FormatException& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.fragment));
            EXPECT_THAT(e.what(), Not(HasSubstr("s3cr3t")));
            EXPECT_THAT(e.what(), Not(HasSubstr(key)));
        }
    }
}

TEST(BuildSettings, LoadsAReplacementFile) {
    vela::test::TempDir dir;
    std::string key = vela::Base64Encode(std::vector<uint8_t>(32, 7));
    std::string iv = vela::Base64Encode(std::vector<uint8_t>(16, 9));
    engine::File::WriteAllText(dir.Sub("s.json"), R"({"aesKey":")" + key + R"(","aesIV":")" + iv +
                                                      R"(","attributionApiKey":"K","hotCodeSigningPublicKey":"P"})");
    auto settings = vela::BuildSettings::LoadFromFile(dir.Sub("s.json"));
    EXPECT_EQ(settings.aesKey(), key);
    EXPECT_EQ(settings.aesIV(), iv);
    EXPECT_EQ(settings.attributionApiKey(), "K");
    EXPECT_EQ(settings.hotCodeSigningPublicKey(), "P");
    EXPECT_THROW(vela::BuildSettings::LoadFromFile(dir.Sub("none.json")), engine::FileNotFoundException);
    engine::File::WriteAllText(dir.Sub("bad.json"), "{}");
    try {
        vela::BuildSettings::LoadFromFile(dir.Sub("bad.json"));
        FAIL() << "no error";
    } catch (const engine::FormatException& e) {
        EXPECT_THAT(e.what(), HasSubstr(dir.Sub("bad.json")));
    }
}

} // namespace
