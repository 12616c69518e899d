#pragma once
// A player for asset-layer tests: an app package (a directory or a zip, like
// an installed package) with the "AppConfig" record, persistent and cache
// directories, bundles written by the engine's writer, raw files encrypted
// with the build's key.
#include "framework/assets/EncryptUtility.h"
#include "framework/core/AppConfig.h"
#include "framework/core/Config.h"

#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/AssetBundleWriter.h"
#include "engine/assets/ZipArchive.h"
#include "engine/core/Application.h"
#include "engine/core/File.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vela::test {

inline engine::Bytes TextBytes(const std::string& s) { return engine::Bytes(s.begin(), s.end()); }
inline std::string BytesText(const engine::Bytes& b) { return std::string(b.begin(), b.end()); }

// A raw file as the resource tools store it.
inline engine::Bytes EncryptedText(const std::string& text) {
    return EncryptUtility::AesEncrypt(TextBytes(text), Config::aesKey(), Config::aesIV());
}

inline engine::Bytes BundleBytes(const std::string& name,
                                 const std::function<void(engine::AssetBundleWriter&)>& fill = {}) {
    engine::AssetBundleWriter writer(name);
    if (fill) fill(writer);
    else writer.AddTextAsset("Assets/" + name + ".txt", TextBytes("content of " + name));
    return writer.ToBytes();
}

// The manifest's bundle "AssetBundles" holding "AssetBundleManifest".
inline engine::Bytes ManifestBundleBytes(const std::vector<engine::AssetBundleManifest::BundleDependencies>& bundles) {
    auto manifest = engine::AssetBundleManifest::Build(Config::kABManifestAssetName, bundles);
    engine::AssetBundleWriter writer(Config::kABManifestABName);
    writer.AddManifest(Config::kABManifestAssetName, *manifest);
    return writer.ToBytes();
}

class AssetLayerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Application::SetPersistentDataPath(m_dir.Sub("data"));
        engine::Application::SetTemporaryCachePath(m_dir.Sub("cache"));
        engine::Directory::CreateDirectory(m_dir.Sub("data/MyRes"));
        engine::Directory::CreateDirectory(m_dir.Sub("cache/MyRes"));
        UsePackage(false);
    }

    // The package's form and path; set before the first read of Config, which
    // fixes its directories.
    void UsePackage(bool zip) {
        m_zip = zip;
        engine::Application::SetStreamingAssetsPath(m_dir.Sub(zip ? "package.apk" : "package"));
    }

    // Package paths: "Resources/AppConfig.asset", "MyRes/...".
    void AddPackageFile(const std::string& path, engine::Bytes content) { m_package[path] = std::move(content); }

    void AddAppConfig(ResUseMode mode, BuiltInResType type) {
        nlohmann::ordered_json data = {
            {"channel", "test"},         {"channelName", "GooglePlay"},     {"packageName", "com.vela.test"},
            {"appDownloadURL", "https://example.invalid/app"},              {"appVersion", "1.0.0"},
            {"appVerCode", 1},           {"useHotCodeRuntime", false},      {"allowAppUpdate", true},
            {"resUseMode", static_cast<int>(mode)}, {"builtInResType", static_cast<int>(type)},
            {"fetchUpdateURL", "http://127.0.0.1:1"}, {"resUpdateURL", "http://127.0.0.1:2"}};
        nlohmann::ordered_json record = {{"type", "AppConfig"}, {"data", data}};
        AddPackageFile("Resources/AppConfig.asset", TextBytes(record.dump()));
    }

    // Writes the package where UsePackage put it.
    void InstallPackage() {
        const std::string root = engine::Application::streamingAssetsPath();
        if (!m_zip) {
            for (auto& [path, content] : m_package) {
                std::string full = root + "/" + path;
                engine::Directory::CreateDirectory(engine::Path::GetDirectoryName(full));
                engine::File::WriteAllBytes(full, content);
            }
        } else {
            engine::detail::ZipWriter writer;
            std::set<std::string> folders;
            for (auto& [path, content] : m_package) {
                for (auto f = engine::Path::GetDirectoryName(path); !f.empty(); f = engine::Path::GetDirectoryName(f))
                    if (folders.insert(f).second) writer.Add(f + "/", {});
                writer.Add(path, content);
            }
            engine::File::WriteAllBytes(root, writer.Finish());
        }
    }

    // A file among the downloaded resources.
    void AddHotFile(const std::string& name, const engine::Bytes& content) {
        engine::File::WriteAllBytes(engine::Path::Combine(Config::hotUpdateResDir(), name), content);
    }

    TempDir m_dir;
    std::map<std::string, engine::Bytes> m_package;
    bool m_zip = false;
};

} // namespace vela::test
