/*
 * Gives version-update tests a fake installed player inside one temporary directory. Reset comes
 * first in a test: it points the application paths there, empties the resource directories and
 * sets the shared AppConfig. The manifest writers then place their text in the directories that
 * Config reports.
 */
#include "tests/support/VerUpdatePlayer.h"

#include "engine/core/Application.h"
#include "engine/core/File.h"
#include "framework/core/AppConfig.h"
#include "framework/core/Config.h"
#include "tests/support/TempDir.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace vela::test {

namespace {

TempDir& PlayerDir() {
    static TempDir dir; // one per process, like Config's directories
    return dir;
}

void WriteAppConfigRecord(const std::string& path) {
    // The record is written once per process; later Resets change the fields in memory and leave
    // this file alone.
    if (engine::File::Exists(path)) return;
    nlohmann::ordered_json data = {
        {"channel", "GP"}, {"channelName", "GooglePlay"}, {"packageName", "com.vela.test"},
        {"appDownloadURL", "https://example.invalid/app"}, {"appVersion", "1.0.0"}, {"appVerCode", 1},
        {"useHotCodeRuntime", false}, {"allowAppUpdate", true}, {"resUseMode", 2}, {"builtInResType", 1},
        {"fetchUpdateURL", "http://127.0.0.1:1"}, {"resUpdateURL", "http://127.0.0.1:1"}};
    engine::Directory::CreateDirectory(engine::Path::GetDirectoryName(path));
    engine::File::WriteAllText(path, nlohmann::ordered_json{{"type", "AppConfig"}, {"data", data}}.dump());
}

} // namespace

void VerUpdatePlayer::Reset(const std::string& fetchUpdateURL, const std::string& resUpdateURL) {
    const std::string root = PlayerDir().path();
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
    engine::Application::SetStreamingAssetsPath(root + "/package");
    engine::Application::SetPersistentDataPath(root + "/data");
    engine::Application::SetTemporaryCachePath(root + "/cache");
    for (const char* sub : {"/package/MyRes", "/data/MyRes", "/cache/MyRes"}) {
        // Only the MyRes directories go, so the record under package/Resources survives. On the
        // first Reset there is nothing to remove, which remove_all accepts.
        std::filesystem::remove_all(root + sub);
        engine::Directory::CreateDirectory(root + sub);
    }
    // The paths are set and the record is on disk before AppConfig is first asked for here.
    WriteAppConfigRecord(root + "/package/Resources/AppConfig.asset");
    auto config = AppConfig::Instance();
    // AppConfig is shared by the whole process, so each field is assigned again to undo what an
    // earlier test changed.
    config->channel = "GP";
    config->appVersion = "1.0.0";
    config->allowAppUpdate = true;
    config->resUseMode = ResUseMode::AllowHotUpdate;
    config->builtInResType = BuiltInResType::Versioned;
    config->fetchUpdateURL = fetchUpdateURL;
    config->resUpdateURL = resUpdateURL;
}

void VerUpdatePlayer::WriteBuiltInManifest(const std::string& text) {
    engine::File::WriteAllText(Config::builtInResDir() + "/VersionedResManifest.txt", text);
}

void VerUpdatePlayer::WritePersistentManifest(const std::string& text) {
    engine::File::WriteAllText(Config::hotUpdateResDir() + "/VersionedResManifest.txt", text);
}

std::string VerUpdatePlayer::ManifestText(const std::string& resVersion, const std::string& entries) {
    // The entries are appended as they are: the caller supplies the breaks between them, and an
    // empty string leaves just the two opening lines.
    return "# a version manifest\nmain;abc123;Android;1700000000;gp;1.0.0;" + resVersion + ";1700000001\n" + entries;
}

} // namespace vela::test
