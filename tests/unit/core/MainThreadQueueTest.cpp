/*
 * Checks that work posted from any thread runs on the main thread, at one fixed point early in the
 * frame. RunFrames drains what was queued before the frame, and work posted during a frame waits
 * for the next one. Clear drops queued work without running it. The queue and the engine are
 * global, so the fixture empties both before and after each test.
 */
#include "engine/core/MainThreadQueue.h"

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using engine::Engine;
using engine::MainThreadQueue;

class MainThreadQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Instance().UseManualClock();
        Engine::Instance().Reset();
        MainThreadQueue::Clear();
    }
    void TearDown() override {
        Engine::Instance().Reset();
        MainThreadQueue::Clear();
    }
    static void RunFrame() { Engine::Instance().RunFrames(1); }
};

// Records the phase in which it sees the world, and posts from its Update.
class Recorder : public engine::Behaviour {
public:
    // Must be set before the first frame, since Update uses it without a check.
    std::vector<std::string>* trace = nullptr;
    void Update() override {
        trace->push_back("Update");
        // Copies the pointer and does not capture the component, because the work runs a frame
        // later.
        MainThreadQueue::Post([t = trace] { t->push_back("posted in Update"); });
    }
};

TEST_F(MainThreadQueueTest, RunsAtTheStartOfTheFrameBeforeNetworkHooksAndUpdate) {
    std::vector<std::string> trace;
    Engine::Instance().AddFrameHook(engine::FramePhase::Network, [&] { trace.push_back("Network hook"); });
    auto go = engine::GameObject::Create("recorder");
    go->AddComponent<Recorder>()->trace = &trace;
    MainThreadQueue::Post([&] { trace.push_back("posted before"); });

    RunFrame();
    EXPECT_EQ(trace, (std::vector<std::string>{"posted before", "Network hook", "Update"}));
    trace.clear();
    // This frame's own post is still queued when the test ends. TearDown drops it unrun, which
    // matters because trace is a local and gone by then.
    RunFrame();
    EXPECT_EQ(trace, (std::vector<std::string>{"posted in Update", "Network hook", "Update"}))
        << "work posted during a frame runs at the fixed point of the next one";
}

TEST_F(MainThreadQueueTest, WorkFromManyThreadsRunsOnTheMainThreadInEachPostersOrder) {
    constexpr int kThreads = 6;
    constexpr int kPostsPerThread = 400;
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::vector<int>> seen(kThreads);
    // A plain int, like the vectors in seen, because only posted work writes to them and that work
    // is expected to stay on the main thread.
    int offMainThread = 0;
    std::atomic<int> ready{0};

    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            // Each poster spins until all six have arrived, so that their posts really overlap.
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            for (int i = 0; i < kPostsPerThread; ++i) {
                MainThreadQueue::Post([&, t, i] {
                    if (std::this_thread::get_id() != mainThread) ++offMainThread;
                    seen[t].push_back(i);
                });
                // Reads the count while other threads post, 8 times per thread (400 / 50), to
                // exercise that access under load.
                if (i % 50 == 0) (void)MainThreadQueue::pendingCount();
            }
        });
    }
    // Frames run while the posters post, as in the game.
    auto allPosted = [&] {
        size_t total = 0;
        for (auto& s : seen) total += s.size();
        return total == size_t(kThreads) * kPostsPerThread;
    };
    while (!allPosted()) RunFrame();
    for (auto& p : posters) p.join();
    RunFrame();

    EXPECT_EQ(offMainThread, 0);
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        ASSERT_EQ(seen[t].size(), size_t(kPostsPerThread));
        // Only the order within one thread is checked. How the threads interleave is left open.
        for (int i = 0; i < kPostsPerThread; ++i) ASSERT_EQ(seen[t][i], i) << "posting order kept";
    }
    EXPECT_EQ(MainThreadQueue::pendingCount(), 0u);
}

TEST_F(MainThreadQueueTest, WorkPostedWhileTheQueueRunsWaitsForTheNextFrame) {
    std::vector<int> ran;
    MainThreadQueue::Post([&] {
        ran.push_back(1);
        // Joining here fixes the order of 3 before 4. It also means the queue must not hold its
        // lock while it runs work, or the other thread's Post would block and this join would
        // hang.
        std::thread([&] { MainThreadQueue::Post([&] { ran.push_back(3); }); }).join(); // another thread, mid-drain
        MainThreadQueue::Post([&] { ran.push_back(4); });
    });
    // Queued before the frame, so it runs in the same drain as the first item, ahead of 3 and 4.
    MainThreadQueue::Post([&] { ran.push_back(2); });
    RunFrame();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(MainThreadQueue::pendingCount(), 2u);
    RunFrame();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(MainThreadQueueTest, ClearDropsQueuedWorkWithoutRunningIt) {
    int ran = 0;
    auto alive = std::make_shared<int>(0);
    std::weak_ptr<int> watch = alive;
    // The pointer is moved into the work, which leaves the queue holding its only owner. The weak
    // pointer then expires exactly when the queued work is destroyed.
    MainThreadQueue::Post([&ran, alive = std::move(alive)] { ++ran; });
    std::thread([] { MainThreadQueue::Clear(); }).join();
    EXPECT_TRUE(watch.expired()) << "the dropped work is released";
    RunFrame();
    EXPECT_EQ(ran, 0);
}

} // namespace
