#pragma once
// What the hot-code tests share: sources held in memory (with the sample
// game's modules of one version, signed with a test key), a shell that
// records what the game asks of it, and a host for the frame tasks on the
// manual clock.
#include "app/HotCode.h"
#include "app/IHotCodeSources.h"
#include "app/TheAppApi.h"

#include "framework/assets/CodeSignature.h"
#include "framework/assets/HotModuleSignature.h"

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "engine/core/GameObject.h"
#include "engine/platform/CodeLoader.h"

#include <gtest/gtest.h>

#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vela::test {

inline const std::vector<std::string> kHotfixAssemblyFiles = {
    "Excel.dll.bytes", "Protocol.dll.bytes", "LvCfg.dll.bytes", "Game.dll.bytes", "Battle.dll.bytes"};

// The built module of a game version: <build>/HotDlls/<version>/<file>.
inline engine::Bytes BuiltModule(const std::string& version, const std::string& file) {
    return engine::File::ReadAllBytes(std::string(VELA_TEST_HOT_DLLS_DIR) + "/" + version + "/" + file);
}

class MemorySources final : public IHotCodeSources {
public:
    bool hotCodeRuntime = true;
    std::map<std::string, engine::Bytes> builtIn; // built-in text assets by path
    std::map<std::string, engine::Bytes> raw;     // raw files by load path
    engine::Bytes publicKey;
    std::optional<std::vector<std::string>> ownModules; // the package's own module list
    std::vector<std::string> reads; // every path asked for, in order

    bool useHotCodeRuntime() override { return hotCodeRuntime; }
    engine::Bytes LoadBuiltInTextAsset(const std::string& path) override {
        reads.push_back(path);
        auto it = builtIn.find(path);
        if (it == builtIn.end()) throw engine::FileNotFoundException("no built-in resource '" + path + "'", 0);
        return it->second;
    }
    engine::Bytes GetBytes(const std::string& path) override {
        reads.push_back(path);
        auto it = raw.find(path);
        if (it == raw.end()) throw engine::KeyNotFoundException("no raw file '" + path + "'");
        return it->second;
    }
    engine::Bytes hotCodeSigningPublicKey() override { return publicKey; }
    std::optional<std::vector<std::string>> hotfixAssemblyFiles() override { return ownModules; }

    // A raw hot module and its signature made with `privateKey`.
    void AddSignedModule(const std::string& path, const engine::Bytes& bytes, const engine::Bytes& privateKey) {
        raw[path] = bytes;
        raw[HotModuleSignaturePath(path)] = CodeSignature::Sign(privateKey, bytes);
    }
};

// The shell as the game sees it, recording the game's calls.
class RecordingApp final : public ITheApp {
public:
    std::string deviceId = "device-7f3a";
    std::string resVersion = "1.0.1.2";
    std::vector<std::string> calls;

    std::string GetDeviceId() override {
        calls.push_back("GetDeviceId");
        return deviceId;
    }
    std::string GetResVersion() override {
        calls.push_back("GetResVersion");
        return resVersion;
    }
    std::shared_ptr<const engine::Assembly> GetAssembly(const std::string& assemblyName) override {
        calls.push_back("GetAssembly " + assemblyName);
        return HotCodeLoader::GetAssembly(assemblyName);
    }
    void TryCloseUIPanelLaunch() override { calls.push_back("TryCloseUIPanelLaunch"); }
    void GCAndUnloadUnusedAssets() override { calls.push_back("GCAndUnloadUnusedAssets"); }
};

// Runs `task` and keeps what it raised, so a test can look at the error that
// would end the boot.
inline engine::FrameTask Catching(engine::FrameTask task, std::exception_ptr& error) {
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
}

inline std::string Message(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

class HotCodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Instance().UseManualClock();
        host = engine::GameObject::Create("AppBehaviour")->AddComponent<engine::Behaviour>();
        keys = CodeSignature::GenerateKeyPair();
        sources.publicKey = keys.publicKey;
        ITheApp::SetInstance(&app);
    }
    void TearDown() override {
        ITheApp::SetInstance(nullptr);
        engine::Engine::Instance().Reset();
    }

    // The five modules of a game version, each signed.
    void AddGame(const std::string& version) {
        for (const std::string& file : kHotfixAssemblyFiles)
            sources.AddSignedModule("HotDlls/" + file, BuiltModule(version, file), keys.privateKey);
    }
    // Simple names of the assemblies loaded since `before` assemblies were.
    static std::vector<std::string> LoadedSince(size_t before) {
        std::vector<std::string> names;
        auto all = engine::CodeLoader::GetAssemblies();
        for (size_t i = before; i < all.size(); ++i) names.push_back(all[i]->name());
        return names;
    }

    MemorySources sources;
    RecordingApp app;
    Ed25519KeyPair keys;
    HotCodeLoader loader{sources};
    std::shared_ptr<engine::Behaviour> host;
};

} // namespace vela::test
