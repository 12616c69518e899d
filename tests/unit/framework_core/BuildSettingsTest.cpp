/*
 * Checks the settings that carry the program's keys at three stages: parsing JSON text, loading a
 * file, and embedding the file into a generated source during the build. Errors have to name the
 * faulty field without quoting its value, because the values are secrets. The last test runs the
 * real CMake script as a separate process and judges it by its exit code, its output and the
 * source it writes.
 */
#include "framework/core/BuildSettings.h"

#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "framework/core/Base64.h"
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(BuildSettings, TheRepositorySettingsHoldAKeyAndVectorOfTheRightShape) {
    const auto& settings = vela::BuildSettings::Instance();
    EXPECT_EQ(&settings, &vela::BuildSettings::Instance());
    // 32 bytes are ten groups of three and two bytes over, so the text has 11 times 4 = 44
    // characters and ends in a single "=". The 16 bytes of the vector leave one byte over, giving
    // 24 characters and "==".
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
    // 33 bytes also encode to 44 characters, the text length of a correct key, so only a check of
    // the decoded length can refuse it.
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
        // Caught by hand because the message has to be examined, which EXPECT_THROW does not
        // allow. Another exception type would escape and fail the test.
        try {
            vela::BuildSettings::Parse(c.json);
            FAIL() << "no error";
        } catch (const engine::FormatException& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.fragment));
            // The two searched texts are the bad values planted in the cases above; finding either
            // one means that a message quotes its input.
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
    // Valid JSON with no fields at all. Parse knows no file name, so loading has to add the path
    // to the message.
    engine::File::WriteAllText(dir.Sub("bad.json"), "{}");
    try {
        vela::BuildSettings::LoadFromFile(dir.Sub("bad.json"));
        FAIL() << "no error";
    } catch (const engine::FormatException& e) {
        EXPECT_THAT(e.what(), HasSubstr(dir.Sub("bad.json")));
    }
}

TEST(BuildSettings, TheProgramCarriesTheSettingsItWasBuiltWith) {
    const auto& embedded = vela::BuildSettings::Instance();
    // Reads the file anew and compares it with the built-in values, which exposes a program whose
    // embedded settings lag behind the file.
    const auto file = vela::BuildSettings::LoadFromFile(vela::BuildSettings::DefaultPath());
    EXPECT_EQ(embedded.aesKey(), file.aesKey());
    EXPECT_EQ(embedded.aesIV(), file.aesIV());
    EXPECT_EQ(embedded.attributionApiKey(), file.attributionApiKey());
    EXPECT_EQ(embedded.hotCodeSigningPublicKey(), file.hotCodeSigningPublicKey());
}

// The build turns the settings file into a source; a bad file stops it with a line naming the field.
TEST(BuildSettings, TheBuildRefusesSettingsItCannotEmbed) {
    vela::test::TempDir dir;
    const std::string key = vela::Base64Encode(std::vector<uint8_t>(32, 7));
    const std::string iv = vela::Base64Encode(std::vector<uint8_t>(16, 9));
    const std::string pub(64, 'a');
    // The extra text goes between two fields, so it must either be empty or end with its own
    // comma.
    auto settings = [&](const std::string& extra) {
        return R"({"aesKey":")" + key + R"(","aesIV":")" + iv + R"(","attributionApiKey":"K1",)" + extra +
               R"("hotCodeSigningPublicKey":")" + pub + R"("})";
    };
    struct Case {
        const char* name;
        std::optional<std::string> json; // none: no file
        const char* fragment;            // empty: accepted
    } cases[] = {
        {"good", settings(R"("about":"notes stay out",)"), ""},
        {"no file", std::nullopt, "the file is missing"},
        {"not JSON", "{", "not a JSON object"},
        {"a field missing", R"({"aesKey":")" + key + R"("})", "\"aesIV\" is missing or not a text"},
        {"a key that is no key", settings("").replace(settings("").find(pub), 64, "zz"),
         "\"hotCodeSigningPublicKey\" is not 64 hexadecimal digits"},
        {"a private key", settings(R"("hotCodeSigningPrivateKey":"s3cr3t",)"), "looks like a private key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // File names come from the case names, so these must be unique; otherwise the output of
        // one case could be mistaken for that of another. They contain spaces, which is why the
        // paths are quoted for the shell.
        const std::string file = dir.Sub(std::string(c.name) + ".json");
        const std::string out = dir.Sub(std::string(c.name) + ".cpp");
        if (c.json) engine::File::WriteAllText(file, *c.json);
        // CMake needs the -D definitions before -P, or the script would not see them. Its error
        // messages go to the error stream, so that is merged into the captured output.
        auto run = vela::test::RunCommand("cmake -DVELA_SETTINGS_FILE=" + vela::test::ShellQuote(file) +
                                          " -DVELA_SETTINGS_SOURCE=" + vela::test::ShellQuote(out) + " -P " +
                                          vela::test::ShellQuote(std::string(VELA_SOURCE_DIR) + "/cmake/EmbedBuildSettings.cmake") +
                                          " 2>&1");
        if (std::string(c.fragment).empty()) {
            ASSERT_EQ(run.exitCode, 0) << run.output;
            const std::string source = engine::File::ReadAllText(out);
            EXPECT_THAT(source, HasSubstr(key));
            EXPECT_THAT(source, HasSubstr(pub));
            // A field outside the known four is accepted in the file but must not reach the
            // program.
            EXPECT_THAT(source, Not(HasSubstr("notes stay out"))) << "only the four fields are built in";
        } else {
            EXPECT_NE(run.exitCode, 0);
            // CMake wraps long messages; read the text as one line.
            std::string line;
            for (char ch : run.output) {
                const bool space = ch == ' ' || ch == '\n';
                // A run of spaces and line feeds becomes one space, and leading ones disappear:
                // "is\n  missing" turns into "is missing", whatever width the message was wrapped
                // at.
                if (!space || (!line.empty() && line.back() != ' ')) line += space ? ' ' : ch;
            }
            EXPECT_THAT(line, HasSubstr(c.fragment)) << run.output;
            EXPECT_THAT(run.output, Not(HasSubstr("s3cr3t")));
            // A refused file must leave no source behind that a later build step could compile.
            EXPECT_FALSE(engine::File::Exists(out));
        }
    }
}

} // namespace
