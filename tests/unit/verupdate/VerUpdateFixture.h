#pragma once
// A player for version-update tests: an app package directory with the
// "AppConfig" record, persistent and cache directories, on the manual clock
// with the scripted transport. Config fixes its directories at its first read,
// so the player directory is one per process and every test starts by
// emptying it; AppConfig's fields are set back to the defaults below.
#include "engine/core/File.h"
#include "framework/core/AppConfig.h"
#include "framework/core/Config.h"
#include "tests/unit/verupdate/TransferTestFixture.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace vela::test {

class VerUpdateTest : public ScriptedTransferTest {
protected:
    static constexpr const char* kResUpdateURL = "http://cdn.test/res";
    static constexpr const char* kFetchUpdateURL = "http://svc.test/api";

    void SetUp() override {
        ScriptedTransferTest::SetUp();
        const std::string root = PlayerDir().path();
        engine::Application::SetPlatform(engine::RuntimePlatform::Android);
        engine::Application::SetStreamingAssetsPath(root + "/package");
        engine::Application::SetPersistentDataPath(root + "/data");
        engine::Application::SetTemporaryCachePath(root + "/cache");
        for (const char* sub : {"/package/MyRes", "/data/MyRes", "/cache/MyRes"}) {
            std::filesystem::remove_all(root + sub);
            engine::Directory::CreateDirectory(root + sub);
        }
        WriteAppConfigRecord(root + "/package/Resources/AppConfig.asset");
        auto config = AppConfig::Instance();
        config->channel = "GP";
        config->appVersion = "1.0.0";
        config->allowAppUpdate = true;
        config->resUseMode = ResUseMode::AllowHotUpdate;
        config->builtInResType = BuiltInResType::Versioned;
        config->fetchUpdateURL = kFetchUpdateURL;
        config->resUpdateURL = kResUpdateURL;
    }

    // "branch;vcsHash;platform;buildTime;channel;appVersion;resVersion;makeTime" and
    // one "filePath;size;md5;crc32" line per entry.
    static std::string ManifestText(const std::string& resVersion, const std::string& entries) {
        return "# a version manifest\nmain;abc123;Android;1700000000;gp;1.0.0;" + resVersion + ";1700000001\n" + entries;
    }

    static void WriteBuiltInManifest(const std::string& text) {
        engine::File::WriteAllText(Config::builtInResDir() + "/VersionedResManifest.txt", text);
    }
    static void WritePersistentManifest(const std::string& text) {
        engine::File::WriteAllText(Config::hotUpdateResDir() + "/VersionedResManifest.txt", text);
    }

private:
    static TempDir& PlayerDir() {
        static TempDir dir; // one per process, like Config's directories
        return dir;
    }
    static void WriteAppConfigRecord(const std::string& path) {
        if (engine::File::Exists(path)) return;
        nlohmann::ordered_json data = {
            {"channel", "GP"}, {"channelName", "GooglePlay"}, {"packageName", "com.vela.test"},
            {"appDownloadURL", "https://example.invalid/app"}, {"appVersion", "1.0.0"}, {"appVerCode", 1},
            {"useHotCodeRuntime", false}, {"allowAppUpdate", true}, {"resUseMode", 2}, {"builtInResType", 1},
            {"fetchUpdateURL", kFetchUpdateURL}, {"resUpdateURL", kResUpdateURL}};
        engine::Directory::CreateDirectory(engine::Path::GetDirectoryName(path));
        engine::File::WriteAllText(path, nlohmann::ordered_json{{"type", "AppConfig"}, {"data", data}}.dump());
    }
};

} // namespace vela::test
