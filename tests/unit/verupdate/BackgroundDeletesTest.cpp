// Deletions on the file workers that the exit waits for: counted from the
// moment they are asked for until their job has ended, and the wait is bounded.
#include "engine/core/Engine.h"
#include "framework/verupdate/BackgroundDeletes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace {

using namespace std::chrono_literals;

TEST(BackgroundDeletes, TheWaitEndsWhenTheLastDeletionHasEndedAndIsBounded) {
    engine::Engine::Instance().Reset();
    engine::Engine::Instance().UseManualClock(); // a frame starts once the file workers are idle
    std::mutex mutex;
    std::condition_variable released;
    bool go = false;
    std::atomic<int> ran{0};
    std::string reported = "none";
    for (int i = 0; i < 3; ++i) {
        vela::BackgroundDeletes::Run(
            [&mutex, &released, &go, &ran, i] {
                std::unique_lock lock(mutex);
                released.wait(lock, [&] { return go; });
                ++ran;
                return std::string(i == 2 ? "cannot delete x" : "");
            },
            [&reported, i](const std::string& text) {
                if (i == 2) reported = text;
            });
    }
    EXPECT_EQ(vela::BackgroundDeletes::inProgress(), 3) << "counted as soon as they are asked for";
    EXPECT_FALSE(vela::BackgroundDeletes::WaitUntilIdle(0ms)) << "a bounded wait gives up while one runs";
    {
        std::lock_guard lock(mutex);
        go = true;
    }
    released.notify_all();
    ASSERT_TRUE(vela::BackgroundDeletes::WaitUntilIdle(10s));
    EXPECT_EQ(ran.load(), 3);
    EXPECT_EQ(vela::BackgroundDeletes::inProgress(), 0);
    // What a job returned reaches the main thread in the next frame. (The
    // count is given back on the worker, just before that is posted.)
    engine::Engine::Instance().RunFrames(1, 0.02);
    EXPECT_EQ(reported, "cannot delete x");
    EXPECT_TRUE(vela::BackgroundDeletes::WaitUntilIdle(0ms));
    engine::Engine::Instance().Reset();
}

} // namespace
