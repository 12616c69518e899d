/*
 * Runs tweens on the engine's manual clock and checks the value they write, their active and
 * complete states and the completion callback. A tween gets a getter and a setter for a plain
 * float; RunFrames then advances it by a fixed step, so the results depend on frame count and
 * step, not on real time. Engine and Time are shared by the whole process, so the fixture puts
 * both back after each test.
 */
#include "engine/anim/Tween.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

#include <gtest/gtest.h>

namespace {

using engine::Engine;
using engine::Tween;

class TweenTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Instance().UseManualClock(); }
    void TearDown() override {
        engine::Time::SetTimeScale(1);
        Engine::Instance().Reset();
    }
    // Both lambdas capture this, so the tween must not run after the fixture is gone. It starts
    // from whatever fill holds, 0.25 in a fresh test.
    std::shared_ptr<Tween> FillTo(float target, double seconds) {
        return Tween::To([this] { return fill; }, [this](float v) { fill = v; }, target, seconds);
    }
    float fill = 0.25f;
};

TEST_F(TweenTest, RunsFromWhereItStandsToTheEndValue) {
    auto t = FillTo(0.75f, 0.5);
    int completions = 0;
    t->OnComplete(engine::Action<>([&] { ++completions; }));
    struct Step {
        double dt;
        float fill;
        bool active;
    } steps[] = {
        {0.1, 0.35f, true},  // 0.1 of 0.5 s: a fifth of the way
        {0.15, 0.5f, true},  // halfway
        {0.2, 0.7f, true},
        {0.2, 0.75f, false}, // past the end: exactly the end value
        {0.2, 0.75f, false},
    };
    for (auto& s : steps) {
        SCOPED_TRACE(s.fill);
        Engine::Instance().RunFrames(1, s.dt);
        EXPECT_NEAR(fill, s.fill, 1e-5);
        EXPECT_EQ(t->IsActive(), s.active);
    }
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(t->IsComplete());
    EXPECT_EQ(Tween::activeTweenCount(), 0);
}

TEST_F(TweenTest, KillStopsWhereItStands) {
    auto t = FillTo(1.25f, 1.0);
    // Four steps of 0.1 s cover 0.4 of the distance 1.0, so fill stands at 0.25 + 0.4 = 0.65.
    Engine::Instance().RunFrames(4, 0.1);
    EXPECT_NEAR(fill, 0.65f, 1e-5);
    t->Kill();
    Engine::Instance().RunFrames(10, 0.1);
    EXPECT_NEAR(fill, 0.65f, 1e-5);
    EXPECT_FALSE(t->IsActive());
    EXPECT_FALSE(t->IsComplete());

    // A new tween from that point; killing with completion jumps to its end.
    auto u = FillTo(0, 1.0);
    EXPECT_NEAR(u->startValue(), 0.65f, 1e-5);
    u->Kill(true);
    EXPECT_EQ(fill, 0);
    EXPECT_TRUE(u->IsComplete());
}

TEST_F(TweenTest, ScaledClockOwnerAndZeroDuration) {
    engine::Time::SetTimeScale(0);
    auto scaled = FillTo(1, 1.0);
    float other = 0;
    auto unscaled = Tween::To([&] { return other; }, [&](float v) { other = v; }, 1, 1.0)->SetUpdate(true);
    // Half a second passes: 0.5 of the way for the unscaled tween, none for the one whose clock is
    // multiplied by 0.
    Engine::Instance().RunFrames(5, 0.1);
    EXPECT_FLOAT_EQ(fill, 0.25f) << "paused clock";
    EXPECT_NEAR(other, 0.5f, 1e-5) << "the unscaled clock runs on";
    engine::Time::SetTimeScale(1);

    auto owner = engine::GameObject::Create("Owner");
    float owned = 0;
    auto t = Tween::To([&] { return owned; }, [&](float v) { owned = v; }, 1, 1.0)->SetOwner(owner);
    // Destroyed before a frame has run, so the setter must not be called even once.
    engine::Object::Destroy(owner);
    Engine::Instance().RunFrames(2, 0.1);
    EXPECT_FALSE(t->IsActive());
    EXPECT_EQ(owned, 0);

    float instant = 0;
    Tween::To([&] { return instant; }, [&](float v) { instant = v; }, 3, 0);
    EXPECT_EQ(instant, 0) << "not before the next frame";
    Engine::Instance().RunFrames(1, 0.1);
    EXPECT_EQ(instant, 3);
}

TEST_F(TweenTest, EasesShapeTheWayButNotTheEnds) {
    auto t = FillTo(1.25f, 1.0)->SetEase(engine::Ease::OutQuad);
    Engine::Instance().RunFrames(5, 0.1);
    // 0.5 * 1.5 = 0.75 of the distance 1.0.
    EXPECT_NEAR(fill, 0.25f + 0.75f, 1e-5); // t (2 - t) at 0.5
    Engine::Instance().RunFrames(5, 0.1);
    EXPECT_FLOAT_EQ(fill, 1.25f);
}

} // namespace
