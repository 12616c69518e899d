// A one-shot completion awaited by a frame task: the task resumes in the first
// frame after the value is set (never in the frame it awaited), receives the
// first value set, and a task that ends while it waits leaves nothing behind
// that a later Set could touch.
#include "engine/core/Behaviour.h"
#include "engine/core/Completion.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Thread.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

using engine::Completion;
using engine::Engine;
using engine::FrameTask;

class CompletionTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Instance().UseManualClock();
        hostObject = engine::GameObject::Create("Host");
        host = hostObject->AddComponent<engine::Behaviour>();
    }
    void TearDown() override { Engine::Instance().Reset(); }

public: // for the cases' lambdas
    std::shared_ptr<engine::GameObject> hostObject;
    std::shared_ptr<engine::Behaviour> host;
};

// Awaits `done` and records the value it received.
FrameTask AwaitValue(Completion<std::string> done, std::optional<std::string>& received) {
    received = co_await done;
}

TEST_F(CompletionTest, TheTaskResumesInTheFrameAfterTheFirstSet) {
    struct Case {
        const char* name;
        int setBeforeFrame;               // the value is set before this frame (0: before the task awaits)
        std::function<void(Completion<std::string>)> set;
        int resumedInFrame;               // the frame in which the task has the value (0: never within 5)
        std::optional<std::string> value; // what it received
    };
    const Case cases[] = {
        {"set while it waits", 2, [](auto done) { done.Set("a"); }, 2, "a"},
        {"set before it awaits: still not before the next frame", 0, [](auto done) { done.Set("a"); }, 1, "a"},
        {"set twice: the first value counts", 1, [](auto done) { done.Set("first"); done.Set("second"); }, 1, "first"},
        {"set from a main-thread-queue callback", 3,
         [](auto done) { engine::MainThreadQueue::Post([done] { done.Set("queued"); }); }, 3, "queued"},
        {"never set", 99, [](auto) {}, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Completion<std::string> done;
        std::optional<std::string> received;
        if (c.setBeforeFrame == 0) c.set(done);
        auto task = host->StartFrameTask(AwaitValue(done, received));
        EXPECT_FALSE(received) << "a wait never ends in the frame it began";
        int resumedIn = 0;
        for (int frame = 1; frame <= 5; ++frame) {
            if (frame == c.setBeforeFrame) c.set(done);
            Engine::Instance().RunFrames(1);
            if (received && resumedIn == 0) resumedIn = frame;
        }
        EXPECT_EQ(resumedIn, c.resumedInFrame);
        EXPECT_EQ(received, c.value);
        EXPECT_EQ(task.IsRunning(), !c.value.has_value());
        host->StopAllFrameTasks();
    }
}

TEST_F(CompletionTest, AVoidCompletionIsAwaitedTheSameWay) {
    Completion<> done;
    int step = 0;
    auto task = [](Completion<> done, int& step) -> FrameTask {
        step = 1;
        co_await done;
        step = 2;
    };
    auto handle = host->StartFrameTask(task(done, step));
    Engine::Instance().RunFrames(3);
    EXPECT_EQ(step, 1);
    EXPECT_FALSE(done.IsSet());
    done.Set();
    EXPECT_TRUE(done.IsSet());
    Engine::Instance().RunFrames(1);
    EXPECT_EQ(step, 2);
    EXPECT_FALSE(handle.IsRunning());
}

// Holds `guard` in its frame while it waits, so the test sees when the frame goes.
FrameTask AwaitHolding(Completion<int> done, std::shared_ptr<int> guard, bool& resumed) {
    co_await done;
    resumed = *guard == 1;
}

TEST_F(CompletionTest, ATaskThatEndsWhileItWaitsIsGoneAndALaterSetResumesNobody) {
    struct Case {
        const char* name;
        std::function<void(CompletionTest&, const engine::FrameTaskHandle&)> end;
    };
    const Case cases[] = {
        {"its host is destroyed", [](CompletionTest& t, const auto&) { engine::Object::DestroyImmediate(t.hostObject); }},
        {"it is stopped", [](CompletionTest& t, const auto& handle) { t.host->StopFrameTask(handle); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Completion<int> done;
        auto guard = std::make_shared<int>(1);
        std::weak_ptr<int> watch = guard;
        bool resumed = false;
        auto handle = host->StartFrameTask(AwaitHolding(done, std::move(guard), resumed));
        Engine::Instance().RunFrames(2);
        ASSERT_FALSE(watch.expired()) << "the waiting task holds its frame";
        c.end(*this, handle);
        EXPECT_TRUE(watch.expired()) << "the task's frame is destroyed with it";
        done.Set(5); // the producer's copy outlives the task
        Engine::Instance().RunFrames(2);
        EXPECT_FALSE(resumed);
        EXPECT_TRUE(done.IsSet());
        EXPECT_EQ(done.value(), 5);
        TearDown();
    }
}

#ifndef NDEBUG
TEST(CompletionDeathTest, ASetOffTheMainThreadAbortsInDebugBuilds) {
    GTEST_FLAG_SET(death_test_style, vela::test::DeathTestStyle());
    Completion<int> done;
    EXPECT_DEATH(
        {
            engine::Thread t("vela-offmain", [done] { done.Set(1); });
            t.Join();
        },
        "Completion::Set is for the main thread only; it was called on the thread \"vela-offmain\"");
}
#endif

} // namespace
