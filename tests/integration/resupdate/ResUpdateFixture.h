#pragma once
// Resource updates over libcurl against the loopback test server: resources
// are served at /res/GP/<versioned file name> (optionally held by a gate), the
// updater runs on a host behaviour with real-time frames, and a recording
// displayer sees every phase and progress report.
#include "engine/core/Application.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/File.h"
#include "engine/core/GameObject.h"
#include "engine/net/Network.h"
#include "framework/core/Config.h"
#include "framework/verupdate/CopyListTxt.h"
#include "framework/verupdate/DownloadListTxt.h"
#include "framework/verupdate/ResUpdater.h"
#include "framework/verupdate/VerUpdatePathUtility.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RealTimeFrames.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TestResources.h"
#include "tests/support/VerUpdatePlayer.h"
#include "tests/support/VerUpdateRecorders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace vela::test {

class ResUpdateOverCurlTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Instance().Reset();
        engine::Network::SetTransportKind(engine::WebTransportKind::Curl);
        engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        VerUpdatePlayer::Reset(server.Url("/api"), server.Url("/res"));
        host = engine::GameObject::Create("UpdateHost")->AddComponent<engine::Behaviour>();
    }
    void TearDown() override {
        updater.reset();
        host.reset();
        engine::Engine::Instance().Reset();
    }

    static std::string ServedPath(const TestRes& res) { return "/res/GP/" + res.name(); }
    static std::string CachePath(const TestRes& res) { return Config::tempCacheResDir() + "/" + res.name(); }
    static std::string HotPath(const TestRes& res) { return Config::hotUpdateResDir() + "/" + res.name(); }
    static std::string BuiltInPath(const TestRes& res) { return Config::builtInResDir() + "/" + res.name(); }

    // A resource that the server answers; with a gate the answer waits for it.
    TestRes Serve(const std::string& filePath, const std::string& content, const std::string& gate = {}) {
        TestRes res = MakeTestRes(filePath, content);
        TestResponse answer = TestResponse::Ok(content);
        server.Respond(ServedPath(res), gate.empty() ? answer : answer.AfterGate(gate));
        return res;
    }
    // The gate of the i-th resource of ServeMany.
    static std::string Gate(int i) {
        std::string name = "g";
        name += std::to_string(i);
        return name;
    }
    // `count` resources "RawFiles/f<i>.txt" of distinct content, each behind Gate(i) when gated.
    std::vector<TestRes> ServeMany(int count, bool gated) {
        std::vector<TestRes> files;
        for (int i = 0; i < count; ++i) {
            std::string path = "RawFiles/f";
            path += std::to_string(i);
            path += ".txt";
            files.push_back(Serve(path, Pattern(500 + i, i), gated ? Gate(i) : std::string()));
        }
        return files;
    }

    // Starts a run on a new updater (dropping the previous one); `builtIn`:
    // the package's manifest entries.
    void Start(std::shared_ptr<VersionedResManifestTxt::ResList> cur, std::shared_ptr<VersionedResManifestTxt::ResList> target,
               std::shared_ptr<VersionedResManifestTxt::ResList> builtIn = nullptr) {
        updater = std::make_shared<ResUpdater>();
        displayer = std::make_shared<RecordingDisplayer>();
        updater->Init(std::move(cur), std::move(target), &alerter, displayer);
        updater->SetBuiltInVersionedResList(std::move(builtIn));
        task = host->StartFrameTask(updater->DoStart());
    }
    // Waits for the run's end; false when it did not end in time.
    bool RunToEnd(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return RunRealFramesUntil([&] { return !task.IsRunning(); }, limit);
    }
    // Stops the run as a closing app would: its task and its updater go.
    void Abandon() {
        host->StopFrameTask(task);
        updater.reset();
    }

    // Completed items of the list at `path`; with its journal, as a resumed run reads them.
    template <class List>
    static int CompletedIn(const std::string& path, bool withJournal = false) {
        List list;
        list.ReadFromPath(path);
        if (withJournal) WorkListJournal::Replay(list, path);
        int completed = 0;
        for (const auto& [key, item] : *list.GetDict()) completed += item->completed() ? 1 : 0;
        return completed;
    }
    static int SavedDownloads() { return CompletedIn<DownloadListTxt>(VerUpdatePathUtility::downloadListTxtPath(), true); }
    static int SavedCopies() { return CompletedIn<CopyListTxt>(VerUpdatePathUtility::copyListTxtPath(), true); }

    // This test run again in a child process under `wrapper` (a program and
    // its arguments, say strace), with the environment variable `childEnv`
    // set to 1: the child sees it (InChild) and does the test's work there.
    // The sanitizers' leak check, which cannot run under a tracer, is off.
    struct ChildRun {
        int exitCode;
        std::string output;
    };
    static ChildRun RunThisTestInChild(std::vector<std::string> wrapper, const std::string& childEnv) {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        for (const std::string& part : ThisProgram()) wrapper.push_back(part);
        wrapper.push_back(std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name());
        const std::string program = wrapper.front();
        wrapper.erase(wrapper.begin());
        TempDir out;
        ChildProcess child(program, wrapper, out.Sub("child.txt"), {childEnv + "=1", "ASAN_OPTIONS=detect_leaks=0"});
        const int code = child.Wait(std::chrono::seconds(280));
        return {code, child.Output()};
    }
    static bool InChild(const std::string& childEnv) { return std::getenv(childEnv.c_str()) != nullptr; }

    TestHttpServer server;
    engine::LogCapture log;
    RecordingAlerter alerter;
    std::shared_ptr<engine::Behaviour> host;
    std::shared_ptr<ResUpdater> updater;
    std::shared_ptr<RecordingDisplayer> displayer;
    engine::FrameTaskHandle task;
};

} // namespace vela::test
