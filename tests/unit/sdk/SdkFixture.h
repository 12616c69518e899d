#pragma once
// A fresh Android player for the SDK start-up and analytics tests: manual
// clock, a data directory (where the analytics plug-in keeps its journal), an
// app package whose "AppConfig" record names the channel, and the outside SDK
// layers reset.
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/core/File.h"
#include "engine/platform/AnalyticsSdk.h"
#include "engine/platform/AttributionSdk.h"
#include "engine/platform/CrashReporter.h"
#include "engine/platform/DesktopJavaClasses.h"
#include "engine/platform/JavaRuntime.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/platform/SdkCallLog.h"
#include "engine/platform/SocialSdk.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace vela::test {

class SdkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Instance().UseManualClock();
        engine::Application::SetPlatform(engine::RuntimePlatform::Android);
        engine::Application::SetPersistentDataPath(m_dir.Sub("data"));
        engine::Application::SetStreamingAssetsPath(m_dir.Sub("package"));
        engine::JavaRuntime::ResetForTesting();
        ResetSdks();
        WriteAppConfig("GooglePlay");
    }

    void TearDown() override {
        ResetSdks();
        engine::Engine::Instance().Reset();
        engine::JavaRuntime::ResetForTesting();
        engine::Application::SetPersistentDataPath("");
    }

    static void ResetSdks() {
        engine::MainThreadQueue::Clear();
        engine::SocialSdk::ResetForTesting();
        engine::AnalyticsSdk::ResetForTesting();
        engine::CrashReporter::ResetForTesting();
        engine::AttributionSdk::ResetForTesting();
        engine::SdkCallLog::Clear();
    }

    // The built-in "AppConfig" record; read once per process, so write it
    // before anything reads the configuration.
    void WriteAppConfig(const std::string& channelName) {
        nlohmann::ordered_json data = {
            {"channel", "test"}, {"channelName", channelName}, {"packageName", "com.vela.test"},
            {"appDownloadURL", "https://example.invalid/app"}, {"appVersion", "1.0.0"}, {"appVerCode", 1},
            {"useHotCodeRuntime", false}, {"allowAppUpdate", true}, {"resUseMode", 2}, {"builtInResType", 1},
            {"fetchUpdateURL", "http://127.0.0.1:1"}, {"resUpdateURL", "http://127.0.0.1:2"}};
        nlohmann::ordered_json record = {{"type", "AppConfig"}, {"data", data}};
        const std::string dir = m_dir.Sub("package/Resources");
        engine::Directory::CreateDirectory(dir);
        engine::File::WriteAllText(dir + "/AppConfig.asset", record.dump());
    }

    // The operations that `sdk` received, in order.
    static std::vector<std::string> OperationsOf(const std::string& sdk) { return engine::SdkCallLog::OperationsOf(sdk); }

    // The plug-in's journal: one JSON object per call.
    static std::vector<nlohmann::json> Journal() {
        std::vector<nlohmann::json> lines;
        const std::string path = engine::DesktopAnalyticsPlugin::journalPath();
        if (!engine::File::Exists(path)) return lines;
        std::istringstream in(engine::File::ReadAllText(path));
        for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
        return lines;
    }

    static void RunFrames(int frames, double dt = 1.0 / 60.0) { engine::Engine::Instance().RunFrames(frames, dt); }

    TempDir m_dir;
};

} // namespace vela::test
