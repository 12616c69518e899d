/*
 * Runs coroutine tasks on a host Behaviour and steps a manual clock to see in which frame each one
 * resumes. A started task runs at once up to its first wait, and RunFrames then moves it on. The
 * tests also follow nested tasks, exceptions passing from child to parent, and the ways a task is
 * stopped. Time scale and frame count are global, so the fixture restores the engine after each
 * test.
 */
#include "engine/core/Behaviour.h"
#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

#include <gtest/gtest.h>

namespace {

using engine::Engine;
using engine::FrameTask;

class FrameTaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Instance().UseManualClock();
        host = engine::GameObject::Create("Host")->AddComponent<engine::Behaviour>();
    }
    void TearDown() override {
        // The timing test leaves the scale at 0, which would stop scaled waits in later tests.
        engine::Time::SetTimeScale(1);
        Engine::Instance().Reset();
    }
    // Frames run (at 0.1 s each) until the task ends.
    int FramesUntilDone(const engine::FrameTaskHandle& h, int max = 1000) {
        int frames = 0;
        // The cap lets a task that never ends be tested: the result is then max itself, as in the
        // case that expects 1000.
        while (h.IsRunning() && frames < max) {
            Engine::Instance().RunFrames(1, 0.1);
            ++frames;
        }
        return frames;
    }
    std::shared_ptr<engine::Behaviour> host;
};

FrameTask WaitNextFrame() { co_await engine::NextFrame{}; }
FrameTask WaitScaled(double s) { co_await engine::WaitForSeconds{s}; }
FrameTask WaitRealtime(double s) { co_await engine::WaitForSecondsRealtime{s}; }

// At scale 1, three frames give 0.3 s and the fourth passes 0.35 s, hence 4. At half speed a frame
// adds 0.05 s of scaled time, hence 7. The realtime wait ignores the scale and needs 4 frames even
// at 0.
TEST_F(FrameTaskTest, AwaitableTimingOnTheManualClock) {
    struct Case {
        const char* name;
        std::function<FrameTask()> make;
        double timeScale;
        int frames; // frames of 0.1 s until the task ended
    } cases[] = {
        {"next frame", [] { return WaitNextFrame(); }, 1, 1},
        {"0.35 s scaled", [] { return WaitScaled(0.35); }, 1, 4},
        {"0.35 s scaled at half speed", [] { return WaitScaled(0.35); }, 0.5, 7},
        {"0.35 s realtime at scale 0", [] { return WaitRealtime(0.35); }, 0, 4},
        {"scaled at scale 0 never ends", [] { return WaitScaled(0.1); }, 0, 1000},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Time::SetTimeScale(c.timeScale);
        auto h = host->StartFrameTask(c.make());
        EXPECT_TRUE(h.IsRunning());
        EXPECT_EQ(FramesUntilDone(h), c.frames);
        // Ends the task that is still waiting at scale 0.
        host->StopAllFrameTasks();
    }
}

TEST_F(FrameTaskTest, WaitUntilChecksOncePerFrame) {
    int checks = 0;
    bool go = false;
    // The closure is kept in a local because the coroutine reaches checks and go through it each
    // time it resumes. A temporary closure would be gone by then.
    auto task = [&]() -> FrameTask {
        co_await engine::WaitUntil{[&] { ++checks; return go; }};
    };
    auto h = host->StartFrameTask(task());
    EXPECT_EQ(checks, 0) << "the first check is in the next frame";
    Engine::Instance().RunFrames(3);
    EXPECT_EQ(checks, 3);
    go = true;
    Engine::Instance().RunFrames(1);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(checks, 4);
}

// With frames at 0 it never suspends, so it finishes inside the parent's co_await.
FrameTask Child(std::vector<std::string>& log, int frames) {
    log.push_back("child start");
    for (int i = 0; i < frames; ++i) co_await engine::NextFrame{};
    log.push_back("child end " + std::to_string(engine::Time::frameCount()));
}

FrameTask Parent(std::vector<std::string>& log) {
    log.push_back("parent start");
    co_await Child(log, 2);
    log.push_back("parent resumed " + std::to_string(engine::Time::frameCount()));
    co_await Child(log, 0);
    log.push_back("parent end");
}

TEST_F(FrameTaskTest, NestedTaskRunsAtOnceAndResumesParentInTheFrameItEnds) {
    std::vector<std::string> log;
    auto h = host->StartFrameTask(Parent(log));
    EXPECT_EQ(log, (std::vector<std::string>{"parent start", "child start"}));
    // The first child needs two frames and ends in frame 2. The parent resumes in that same frame,
    // and the second child does not wait, so everything after "child end 2" also happens in frame
    // 2.
    Engine::Instance().RunFrames(2);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(log, (std::vector<std::string>{"parent start", "child start", "child end 2", "parent resumed 2",
                                             "child start", "child end 2", "parent end"}));
}

FrameTask Thrower() {
    co_await engine::NextFrame{};
    throw std::runtime_error("task failed");
}

// The child's exception comes out of the co_await expression, so an ordinary try block handles it
// and the task ends normally.
FrameTask CatchingParent(bool& caught) {
    try {
        co_await Thrower();
    } catch (const std::runtime_error&) {
        caught = true;
    }
}

FrameTask NonCatchingParent(bool& after) {
    // The exception leaves this task too, so the next line is not reached and the engine logs the
    // failure.
    co_await Thrower();
    after = true;
}

TEST_F(FrameTaskTest, ExceptionsEndTheTaskAndReachTheParent) {
    engine::LogCapture log;
    bool caught = false, after = false;
    // A long wait that serves as the control: it must survive the failures of the other two tasks.
    auto other = host->StartFrameTask(WaitScaled(10));
    auto a = host->StartFrameTask(CatchingParent(caught));
    auto b = host->StartFrameTask(NonCatchingParent(after));
    Engine::Instance().RunFrames(1);
    EXPECT_TRUE(caught);
    EXPECT_FALSE(after);
    EXPECT_FALSE(a.IsRunning());
    EXPECT_FALSE(b.IsRunning());
    EXPECT_TRUE(other.IsRunning()) << "other tasks go on";
    // Only the uncaught failure is logged. The one handled in CatchingParent leaves no entry, or
    // the count would be 2.
    EXPECT_EQ(log.Messages(engine::LogType::Error).size(), 1u) << "written to the platform log as an error";
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "task failed"));
}

TEST_F(FrameTaskTest, TasksStopWithTheirHostAndOnRequest) {
    bool reached = false;
    auto task = [&]() -> FrameTask {
        co_await engine::NextFrame{};
        reached = true;
    };
    auto h1 = host->StartFrameTask(task());
    host->StopFrameTask(h1);
    EXPECT_FALSE(h1.IsRunning());
    auto h2 = host->StartFrameTask(task());
    // The destruction finishes at the end of the frame, yet the task must not resume earlier in
    // that frame either, or reached would become true.
    engine::Object::Destroy(host->gameObject());
    Engine::Instance().RunFrames(3);
    EXPECT_FALSE(reached);
    EXPECT_FALSE(h2.IsRunning());
    // The shared pointer keeps the component's memory valid after destruction, so the call itself
    // is legal and returns a handle that is not running.
    EXPECT_FALSE(host->StartFrameTask(task()).IsRunning()) << "a destroyed host runs nothing";
}

TEST_F(FrameTaskTest, TaskMayStopItself) {
    // Filled in only when StartFrameTask returns. The task waits a frame before it reads the
    // handle, so it never sees it unset.
    engine::FrameTaskHandle self;
    int steps = 0;
    auto task = [&]() -> FrameTask {
        for (;;) {
            co_await engine::NextFrame{};
            // The loop has no exit of its own. Without a working stop, steps would reach 5 after
            // the five frames.
            if (++steps == 2) host->StopFrameTask(self);
        }
    };
    self = host->StartFrameTask(task());
    Engine::Instance().RunFrames(5);
    EXPECT_EQ(steps, 2);
    EXPECT_FALSE(self.IsRunning());
}

} // namespace
