#pragma once
// Unit tests of web requests run on the manual clock with the scripted
// transport: every answer plays out by stepping frames.
#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/net/Network.h"
#include "engine/net/ScriptedTransport.h"
#include "engine/net/WebRequest.h"

#include <gtest/gtest.h>

namespace vela::test {

class ScriptedNetTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Instance().UseManualClock();
        net = &engine::Network::UseScriptedTransport();
        net->Clear();
    }
    void TearDown() override { engine::Engine::Instance().Reset(); }

    // Steps frames of `dt` seconds until the request is done; the clock's time then.
    static double TimeUntilDone(const engine::WebRequest& request, double dt = 0.25, int maxFrames = 100000) {
        engine::Engine::Instance().RunUntil([&] { return request.isDone(); }, dt, maxFrames);
        return engine::Time::unscaledTime();
    }

    engine::ScriptedTransport* net = nullptr;
};

} // namespace vela::test
