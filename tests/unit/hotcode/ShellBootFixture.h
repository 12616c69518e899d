#pragma once
// A player for the hot-code part of a boot on the shell's own sources: an app
// package with the "AppConfig" record and the metadata images, the sample
// game's resources (its modules with their signatures, its settings, the
// asset-to-bundle table, the bundle of its first screen and the bundle
// manifest) stored as the resource tools store them (encrypted raw files and
// bundles under versioned names, in the package or among the downloaded
// files), and the versioned-resource map handed to the asset layer.
#include "HotCodeFixture.h"

#include "app/MyAOTGenericReferences.h"
#include "app/ShellHotCodeSources.h"

#include "framework/assets/AssetManager.h"
#include "framework/assets/EncryptUtility.h"
#include "framework/assets/IntegrityUtility.h"
#include "framework/core/AppConfig.h"
#include "framework/core/BuildSettings.h"
#include "framework/core/Config.h"

#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/AssetBundleWriter.h"
#include "engine/core/Application.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

#include "tests/support/TempDir.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>

namespace vela::test {

inline engine::Bytes TextBytes(const std::string& s) { return engine::Bytes(s.begin(), s.end()); }

inline std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The build settings of this build with another public key for hot code.
inline BuildSettings SettingsWithKey(const std::string& publicKeyHex) {
    const BuildSettings& build = BuildSettings::Instance();
    nlohmann::ordered_json json = {{"aesKey", build.aesKey()},
                                   {"aesIV", build.aesIV()},
                                   {"attributionApiKey", build.attributionApiKey()},
                                   {"hotCodeSigningPublicKey", publicKeyHex}};
    return BuildSettings::Parse(json.dump());
}

class ShellBootTest : public ::testing::Test {
protected:
    static constexpr const char* kScreenBundle = "prefabs.vbundle";

    void SetUp() override {
        engine::Engine::Instance().UseManualClock();
        engine::Application::SetPersistentDataPath(m_dir.Sub("data"));
        engine::Application::SetTemporaryCachePath(m_dir.Sub("cache"));
        engine::Application::SetStreamingAssetsPath(m_dir.Sub("package"));
        engine::Directory::CreateDirectory(Config::hotUpdateResDir());
        engine::Directory::CreateDirectory(Config::tempCacheResDir());
        engine::Directory::CreateDirectory(Config::builtInResDir());
        host = engine::GameObject::Create("AppBehaviour")->AddComponent<engine::Behaviour>();
        // The launch scene's UI objects, where the game puts its panels.
        auto canvas = engine::GameObject::Create(Config::kUICanvasPath);
        canvas->AddComponent<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>();
        engine::GameObject::Create(Config::kUICameraPath)->AddComponent<engine::Camera>();
        keys = CodeSignature::GenerateKeyPair();
        ITheApp::SetInstance(&app);
    }
    void TearDown() override {
        ITheApp::SetInstance(nullptr);
        engine::Engine::Instance().Reset();
    }

    // The record of the build, with or without hot code.
    void AddAppConfig(bool useHotCodeRuntime) {
        nlohmann::ordered_json data = {
            {"channel", "test"},          {"channelName", "GooglePlay"},       {"packageName", "com.vela.sample"},
            {"appDownloadURL", "https://example.invalid/app"},                {"appVersion", "1.0.0"},
            {"appVerCode", 1},            {"useHotCodeRuntime", useHotCodeRuntime}, {"allowAppUpdate", true},
            {"resUseMode", static_cast<int>(ResUseMode::AllowHotUpdate)},
            {"builtInResType", static_cast<int>(BuiltInResType::Versioned)},
            {"fetchUpdateURL", "http://127.0.0.1:1"}, {"resUpdateURL", "http://127.0.0.1:2"}};
        WritePackageFile("Resources/AppConfig.asset",
                         TextBytes(nlohmann::ordered_json{{"type", "AppConfig"}, {"data", data}}.dump()));
    }

    // The metadata images the build made, as built-in resources.
    void AddAotImages() {
        for (std::string_view name : MyAOTGenericReferences::PatchedAOTAssemblyList) {
            const std::string file = std::string(name) + ".bytes";
            WritePackageFile("Resources/AOTDlls/" + file,
                             engine::File::ReadAllBytes(std::string(VELA_TEST_AOT_IMAGES_DIR) + "/" + file));
        }
    }

    // A raw file, encrypted, under its versioned name; returns that name.
    std::string AddRaw(const std::string& loadPath, const engine::Bytes& plain, bool builtIn) {
        const engine::Bytes stored = EncryptUtility::AesEncrypt(plain, Config::aesKey(), Config::aesIV());
        return AddStored("RawFiles/" + Lower(loadPath), stored, builtIn);
    }
    std::string AddBundle(const std::string& abName, const engine::Bytes& bytes, bool builtIn) {
        return AddStored("AssetBundles/" + abName, bytes, builtIn);
    }
    // A hot module and its signature as raw files.
    void AddSignedModule(const std::string& file, const engine::Bytes& bytes, bool builtIn) {
        const std::string path = "HotDlls/" + file;
        AddRaw(path, bytes, builtIn);
        AddRaw(HotModuleSignaturePath(path), CodeSignature::Sign(keys.privateKey, bytes), builtIn);
    }

    // The sample game of `version`: its modules (downloaded ones unless
    // `builtIn`), its settings, and its first screen from the game's own
    // authoring files.
    void AddSampleGame(const std::string& version, bool builtIn, bool quitWhenFirstScreenReady = false) {
        for (const std::string& file : kHotfixAssemblyFiles) AddSignedModule(file, BuiltModule(version, file), builtIn);
        const std::string res = std::string(VELA_SOURCE_DIR) + "/game/res/";
        std::string settings = engine::File::ReadAllText(res + "RawFiles/Txts/GameSettings.txt");
        if (quitWhenFirstScreenReady) {
            const std::string off = "quitWhenFirstScreenReady;false";
            const size_t at = settings.find(off);
            EXPECT_NE(at, std::string::npos) << "the game's settings name the switch";
            if (at != std::string::npos) settings.replace(at, off.size(), "quitWhenFirstScreenReady;true");
        }
        AddRaw("Txts/GameSettings.txt", TextBytes(settings), builtIn);
        // The game's panel templates, in one bundle as its authoring tree has them,
        std::string table;
        engine::AssetBundleWriter screen(kScreenBundle);
        for (const auto& entry : std::filesystem::directory_iterator(res + "Assets/Prefabs")) {
            const std::string name = entry.path().filename().string();
            table += "Prefabs/" + name + ";" + kScreenBundle + ";Assets/Prefabs/" + name + "\n";
            screen.AddObjectTemplate("Assets/Prefabs/" + name, engine::File::ReadAllText(entry.path().string()));
        }
        // and its sounds, which the first screen plays
        for (const auto& entry : std::filesystem::directory_iterator(res + "Assets/Audio")) {
            const std::string name = entry.path().filename().string();
            table += "Audio/" + name + ";" + kScreenBundle + ";Assets/Audio/" + name + "\n";
            screen.AddAudioClip("Assets/Audio/" + name, engine::File::ReadAllBytes(entry.path().string()));
        }
        AddRaw(Config::kAsset2ABTxtRelPath, TextBytes(table), builtIn);
        AddBundle(kScreenBundle, screen.ToBytes(), builtIn);
        auto manifest = engine::AssetBundleManifest::Build(Config::kABManifestAssetName, {{kScreenBundle, {}}});
        engine::AssetBundleWriter manifestBundle(Config::kABManifestABName);
        manifestBundle.AddManifest(Config::kABManifestAssetName, *manifest);
        AddBundle(Config::kABManifestABName, manifestBundle.ToBytes(), builtIn);
    }

    // What the version-check stage of the boot leaves: the map in the asset
    // layer and the bundle manifest loaded.
    void SetUpAssetLayer() {
        AssetManager::SetVersionedResMap(m_map);
        AssetManager::PrepareABManifest();
    }

    // Raw stored bytes of a resource by manifest path (to spoil them).
    std::string StoredPath(const std::string& manifestPath) {
        const VersionedResLocation& at = m_map.at(manifestPath);
        return engine::Path::Combine(at.isBuiltIn ? Config::builtInResDir() : Config::hotUpdateResDir(),
                                     at.versionedFileName);
    }

    void WritePackageFile(const std::string& path, const engine::Bytes& bytes) {
        const std::string full = m_dir.Sub("package/" + path);
        engine::Directory::CreateDirectory(engine::Path::GetDirectoryName(full));
        engine::File::WriteAllBytes(full, bytes);
    }

    TempDir m_dir;
    AssetManager::VersionedResMap m_map;
    RecordingApp app;
    Ed25519KeyPair keys;
    std::shared_ptr<engine::Behaviour> host;

private:
    std::string AddStored(const std::string& manifestPath, const engine::Bytes& stored, bool builtIn) {
        const std::string name = IntegrityUtility::CalcMD5(stored) + engine::Path::GetExtension(manifestPath);
        engine::File::WriteAllBytes(engine::Path::Combine(builtIn ? Config::builtInResDir() : Config::hotUpdateResDir(), name),
                                    stored);
        m_map[manifestPath] = VersionedResLocation{builtIn, name};
        return name;
    }
};

} // namespace vela::test
