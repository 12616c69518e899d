#pragma once
// Transfers on the manual clock with the scripted transport: every answer,
// retry and cool-down plays out by stepping frames of kDt seconds.
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/net/Network.h"
#include "engine/net/ScriptedTransport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace vela::test {

class ScriptedTransferTest : public ::testing::Test {
protected:
    // Below the engine's maximum frame step, so the scaled clock keeps pace.
    static constexpr double kDt = 0.1;

    void SetUp() override {
        engine::Engine::Instance().Reset();
        engine::Engine::Instance().UseManualClock();
        engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        net = &engine::Network::UseScriptedTransport();
        net->Clear();
    }
    void TearDown() override {
        engine::Engine::Instance().Reset();
        engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    }

    static void RunSeconds(double seconds) {
        engine::Engine::Instance().RunFrames(static_cast<int>(seconds / kDt + 0.5), kDt);
    }
    static bool RunUntil(const std::function<bool()>& pred, double maxSeconds = 600) {
        return engine::Engine::Instance().RunUntil(pred, kDt, static_cast<int>(maxSeconds / kDt));
    }

    engine::ScriptedTransport* net = nullptr;
    TempDir dir;
};

} // namespace vela::test
