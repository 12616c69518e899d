/*
 * Loads the "AppConfig" record from a package in a temporary directory and checks its fields, its
 * lifetime and its refusals. Tests that go through Instance first write a JSON file with
 * WriteRecord, while the module list tests hand parsed data straight to FromData. The bad records
 * are made by editing one valid text, so each differs from it in a single field. A refusal looks
 * different on the two paths: Instance raises FileNotFoundException and logs the cause, FromData
 * raises InvalidDataException with the cause in its message.
 */
#include "framework/core/AppConfig.h"

#include "engine/assets/Resources.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/File.h"

#include "tests/support/TempDir.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

using vela::AppConfig;

// Tests cut pieces out of this text by exact match, so its spacing counts. If a searched piece is
// no longer found, find returns npos and replace throws std::out_of_range.
const char* kRecord = R"({"type": "AppConfig", "data": {
    "channel": "gp", "channelName": "GooglePlay", "packageName": "com.vela.sample",
    "appDownloadURL": "https://example.invalid/store", "appVersion": "1.2.0", "appVerCode": 12,
    "useHotCodeRuntime": true, "allowAppUpdate": false, "resUseMode": 2, "builtInResType": 1,
    "fetchUpdateURL": "http://127.0.0.1:8080", "resUpdateURL": "http://127.0.0.1:8081"}})";

class AppConfigTest : public ::testing::Test {
protected:
    // Also points the streaming assets path at the package, so the next load looks for the record
    // there. A second call overwrites the first record.
    void WriteRecord(const std::string& json) {
        engine::Directory::CreateDirectory(m_dir.Sub("package/Resources"));
        engine::File::WriteAllText(m_dir.Sub("package/Resources/AppConfig.asset"), json);
        engine::Application::SetStreamingAssetsPath(m_dir.Sub("package"));
    }
    vela::test::TempDir m_dir;
};

TEST_F(AppConfigTest, InstanceIsTheBuiltInRecordWithEveryField) {
    WriteRecord(kRecord);
    auto config = AppConfig::Instance();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->channel, "gp");
    EXPECT_EQ(config->channelName, "GooglePlay");
    EXPECT_EQ(config->packageName, "com.vela.sample");
    EXPECT_EQ(config->appDownloadURL, "https://example.invalid/store");
    EXPECT_EQ(config->appVersion, "1.2.0");
    EXPECT_EQ(config->appVerCode, 12);
    EXPECT_TRUE(config->useHotCodeRuntime);
    EXPECT_FALSE(config->allowAppUpdate);
    EXPECT_EQ(config->resUseMode, vela::ResUseMode::AllowHotUpdate);
    EXPECT_EQ(config->builtInResType, vela::BuiltInResType::Versioned);
    EXPECT_EQ(config->fetchUpdateURL, "http://127.0.0.1:8080");
    EXPECT_EQ(config->resUpdateURL, "http://127.0.0.1:8081");
    EXPECT_EQ(AppConfig::Instance(), config) << "the same record while it lives";

    // The saved form, in declaration order, is what the boot writes to the log.
    EXPECT_EQ(config->ToJson(), nlohmann::ordered_json::parse(kRecord)["data"]);
}

TEST_F(AppConfigTest, RecordDestroyedByThePlatformIsLoadedAgain) {
    WriteRecord(kRecord);
    auto first = AppConfig::Instance();
    // Destroys the record on the platform's side while the test still holds it, so that IsAlive
    // can be asked afterwards. Instance must notice the dead record and load a new one instead of
    // returning the old.
    engine::Resources::UnloadAsset(first);
    EXPECT_FALSE(first->IsAlive());
    auto second = AppConfig::Instance();
    ASSERT_NE(second, first);
    EXPECT_TRUE(second->IsAlive());
    EXPECT_EQ(second->channel, "gp");
    EXPECT_EQ(AppConfig::Instance(), second);
}

TEST_F(AppConfigTest, EnumerationValuesAreKeptAsStored) {
    std::string record = kRecord;
    // 15 is the length of the searched text, from the opening quote through the digit 2; the two
    // have to change together.
    record.replace(record.find("\"resUseMode\": 2"), 15, "\"resUseMode\": 7");
    WriteRecord(record);
    EXPECT_EQ(static_cast<int>(AppConfig::Instance()->resUseMode), 7) << "rejected by its users, not by the loader";
}

TEST_F(AppConfigTest, MissingOrBrokenRecordIsAnError) {
    struct Case {
        const char* name;
        std::string json; // empty: no record at all
        const char* logged;
    };
    std::string noChannel = kRecord;
    // Removes the 17 characters of the field with its comma and space, so the rest is still valid
    // JSON. The closing quote in the search keeps it from matching "channelName".
    noChannel.replace(noChannel.find("\"channel\": \"gp\", "), 17, "");
    std::string textCode = kRecord;
    textCode.replace(textCode.find("\"appVerCode\": 12"), 16, "\"appVerCode\": \"12\"");
    std::string bigCode = kRecord;
    // 4294967296 is 2 to the power of 32, whose low 32 bits are all zero, so a loader that merely
    // cut the number down would store 0 without complaint.
    bigCode.replace(bigCode.find("\"appVerCode\": 12"), 16, "\"appVerCode\": 4294967296");
    const Case cases[] = {
        {"no record", "", nullptr},
        {"a field missing", noChannel, "\"channel\" is missing"},
        {"a field of the wrong type", textCode, "\"appVerCode\" is not an integer"},
        {"an integer out of range", bigCode, "\"appVerCode\" is out of the 32-bit range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the record of the case before, which would otherwise be loaded in its place. The
        // first pass has nothing to delete, and Delete has to accept that.
        engine::File::Delete(m_dir.Sub("package/Resources/AppConfig.asset"));
        // Without a record WriteRecord is not called, so the path has to be pointed at the package
        // here.
        if (!c.json.empty()) WriteRecord(c.json);
        else engine::Application::SetStreamingAssetsPath(m_dir.Sub("package"));
        engine::LogCapture log;
        // A broken record raises the same exception as a missing one; only the error log tells
        // them apart.
        EXPECT_THROW(AppConfig::Instance(), engine::FileNotFoundException);
        if (c.logged) {
            EXPECT_TRUE(log.Contains(engine::LogType::Error, c.logged));
        }
    }
}

// A game's own list of code modules: absent means the shell's default; a list
// that could name something other than one module file each is refused.
TEST_F(AppConfigTest, TheGamesOwnModuleListIsOptionalAndHoldsOnlyPlainDistinctModuleNames) {
    const auto data = nlohmann::ordered_json::parse(kRecord)["data"];
    EXPECT_FALSE(AppConfig::FromData("AppConfig", data)->hotfixAssemblyFiles.has_value());
    EXPECT_FALSE(AppConfig::FromData("AppConfig", data)->ToJson().contains("hotfixAssemblyFiles")) << "saved as read";

    // Works on a copy, so each case starts from the valid record without a list.
    auto withList = [&](const nlohmann::ordered_json& list) {
        auto d = data;
        d["hotfixAssemblyFiles"] = list;
        return d;
    };
    auto own = AppConfig::FromData("AppConfig", withList({"Rules.dll.bytes", "Game.dll.bytes"}));
    EXPECT_EQ(own->hotfixAssemblyFiles, (std::vector<std::string>{"Rules.dll.bytes", "Game.dll.bytes"})) << "in its order";
    EXPECT_EQ(own->ToJson()["hotfixAssemblyFiles"], (nlohmann::ordered_json{"Rules.dll.bytes", "Game.dll.bytes"}));

    // The loop includes the limit itself and so makes one entry too many: with the 64 named in the
    // messages, M0 to M64 are 65 distinct valid names, and only their number can be refused.
    nlohmann::ordered_json tooMany = nlohmann::ordered_json::array();
    for (size_t i = 0; i <= AppConfig::kMaxHotfixAssemblyFiles; ++i) tooMany.push_back("M" + std::to_string(i) + ".dll.bytes");
    struct Case {
        const char* name;
        // Braces make a JSON array even around one entry, while the bare string of the first case
        // stays text and is therefore not a list.
        nlohmann::ordered_json list;
        const char* message;
    } cases[] = {
        {"not a list", "Game.dll.bytes", "must be a list of 1 to 64"},
        {"an empty list", nlohmann::ordered_json::array(), "must be a list of 1 to 64"},
        {"too many", tooMany, "must be a list of 1 to 64"},
        {"not text", {"Game.dll.bytes", 7}, "holds an entry that is not text"},
        {"a path", {"../Game.dll.bytes"}, "is not a plain module file name"},
        {"a folder", {"HotDlls/Game.dll.bytes"}, "is not a plain module file name"},
        {"another suffix", {"Game.so"}, "is not a plain module file name"},
        {"the suffix alone", {".dll.bytes"}, "is not a plain module file name"},
        {"a control character", {"Ga\nme.dll.bytes"}, "\"Ga\\nme.dll.bytes\" is not a plain"},
        {"twice, in another case", {"Game.dll.bytes", "GAME.dll.bytes"}, "names \"GAME.dll.bytes\" twice"},
    };
    // The control character must come back escaped, as a backslash and an n, so the message stays
    // on one line. For a repeated name the message quotes the second spelling, "GAME.dll.bytes",
    // since the comparison ignores case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            AppConfig::FromData("AppConfig", withList(c.list));
            // Reached only when FromData returns; an exception of another type is not caught here
            // and fails the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const engine::InvalidDataException& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("AppConfig: \"hotfixAssemblyFiles\"")), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

} // namespace
