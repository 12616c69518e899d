#pragma once
// A manual-clock UI world for the framework's UI tests: a 1080 x 1920 screen,
// an event system, and helpers that make a root canvas and rectangles in it.
// Each test runs in its own process (CTest): the process-wide adapter and
// scheduler start fresh, and the scene is torn down after the test.
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/events/EventSystem.h"
#include "engine/ui/events/GraphicRaycaster.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vela::test {

class FrameworkUiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Instance().UseManualClock();
        engine::Screen::SetResolution(1080, 1920);
        eventSystem = engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    }
    void TearDown() override {
        engine::Engine::Instance().Reset();
        engine::Input::ResetSimulation();
    }

    // A root canvas (scale 1 without a scaler: it covers the screen in pixels).
    static std::shared_ptr<engine::Canvas> MakeCanvas(const std::string& name = "Canvas") {
        auto go = engine::GameObject::Create(name);
        go->AddComponent<engine::RectTransform>();
        auto canvas = go->AddComponent<engine::Canvas>();
        go->AddComponent<engine::GraphicRaycaster>();
        return canvas;
    }

    static std::shared_ptr<engine::RectTransform> RectOf(const std::shared_ptr<engine::Component>& c) {
        return std::dynamic_pointer_cast<engine::RectTransform>(c->transform());
    }

    // A rectangle centred `at` from its parent's centre.
    static std::shared_ptr<engine::RectTransform> MakeRect(const std::string& name,
                                                           const std::shared_ptr<engine::Transform>& parent,
                                                           engine::Vector2 at, engine::Vector2 size) {
        auto rt = engine::GameObject::Create(name)->AddComponent<engine::RectTransform>();
        rt->SetParent(parent, false);
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(at);
        return rt;
    }

    static void Frames(int n = 1) { engine::Engine::Instance().RunFrames(n); }

    std::shared_ptr<engine::EventSystem> eventSystem;
};

} // namespace vela::test
