/*
 * Exercises the engine's thread handle: naming, joining, moving, and a thread that drops its own
 * handle, then the checks for the main thread. The bodies mostly spin on atomic flags, so the
 * tests decide when a thread may end and can look at it while it runs. A flag must be set before
 * any join that waits for its thread, or the test hangs. Results in plain variables are read after
 * a join or an atomic flag has made them visible.
 */
#include "engine/core/Thread.h"

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/core/FileWorkers.h"
#include "engine/core/MainThreadQueue.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ThreadNames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using engine::Thread;

using vela::test::ThreadRunning;

TEST(Thread, CarriesItsNameCutToTheSystemLimit) {
    struct Case {
        std::string name;
        std::string systemName;
    } cases[] = {
        {"vela-test", "vela-test"},
        {"vela-test-15-ch", "vela-test-15-ch"},
        {"vela-a-much-longer-name", "vela-a-much-lon"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Holds the body until its name was seen in the process listing; a body that ended earlier
        // would leave the loop below waiting forever.
        std::atomic<bool> release{false};
        std::string seen;
        Thread t(c.name, [&] {
            seen = Thread::CurrentName();
            while (!release) std::this_thread::yield();
        });
        // The handle keeps the full name while the system keeps 15 characters, so
        // "vela-a-much-longer-name" reads "vela-a-much-lon" from inside.
        EXPECT_EQ(t.name(), c.name);
        // The body names itself first; the listing shows it once it has.
        while (!ThreadRunning(c.systemName)) std::this_thread::yield();
        release = true;
        t.Join();
        EXPECT_EQ(seen, c.systemName);
        EXPECT_FALSE(t.joinable());
        EXPECT_TRUE(vela::test::ThreadsStillNamed(c.systemName).empty()) << "joined: gone from the process";
    }
}

TEST(Thread, DestroyedOrReassignedWhileRunningWaitsForTheBody) {
    std::atomic<bool> release{false};
    std::atomic<int> ended{0};
    auto body = [&] {
        while (!release) std::this_thread::yield();
        ended.fetch_add(1);
    };
    {
        Thread first("vela-first", body);
        Thread moved(std::move(first));
        EXPECT_FALSE(first.joinable());
        EXPECT_TRUE(moved.joinable());
        // Set before the scope ends, because the destructor of moved waits for the body. The
        // emptied first has nothing to join.
        release = true;
    }
    EXPECT_EQ(ended.load(), 1) << "the destructor joined";

    // Blocks the next body again; ended keeps counting from 1, so the reassignment must bring it
    // to 2. The body of other does not count.
    release = false;
    Thread held("vela-held", body);
    Thread other("vela-other", [] {});
    release = true;
    held = std::move(other); // waits for "vela-held" first
    EXPECT_EQ(ended.load(), 2);
    EXPECT_EQ(held.name(), "vela-other");
    held.Join();
    held.Join(); // nothing held: returns at once
    EXPECT_TRUE(vela::test::ThreadsStillNamed("vela-held").empty());
}

TEST(Thread, ACannotJoinItselfAndADroppedOwnHandleIsJoinedLater) {
    // The handle lives in shared storage so that the thread's own body can reach it and destroy
    // it.
    auto holder = std::make_shared<std::optional<Thread>>();
    // start holds the body back until emplace has finished and the main thread has done its own
    // IsCurrent check; before that the optional may still be under construction.
    std::atomic<bool> start{false}, retired{false};
    bool selfJoinRefused = false;
    bool isCurrentInside = false;
    holder->emplace("vela-self", [holder, &start, &retired, &selfJoinRefused, &isCurrentInside] {
        while (!start) std::this_thread::yield();
        isCurrentInside = (*holder)->IsCurrent();
        try {
            (*holder)->Join();
        } catch (const engine::InvalidOperationException&) {
            selfJoinRefused = true;
        }
        holder->reset(); // its own handle goes on its own thread
        retired = true;
    });
    EXPECT_FALSE((*holder)->IsCurrent());
    start = true;
    while (!retired) std::this_thread::yield();
    // retired turns true before the body has returned, so the thread may still be listed until
    // this join.
    Thread::JoinRetired();
    EXPECT_TRUE(isCurrentInside);
    EXPECT_TRUE(selfJoinRefused);
    EXPECT_TRUE(vela::test::ThreadsStillNamed("vela-self").empty()) << "the shutdown's last step joined it";
}

TEST(Thread, IsMainThreadOnlyOnTheMainThread) {
    EXPECT_TRUE(engine::IsMainThread());
    // Both start as true, so a body that never ran fails the test.
    bool onEngineThread = true, onPlainThread = true;
    Thread t("vela-check", [&] { onEngineThread = engine::IsMainThread(); });
    t.Join();
    std::thread([&] { onPlainThread = engine::IsMainThread(); }).join();
    EXPECT_FALSE(onEngineThread);
    EXPECT_FALSE(onPlainThread);

    // A file worker is not the main thread; its job's end is.
    engine::Engine::Instance().UseManualClock();
    // Optionals tell a callback that never ran from one that answered false.
    std::optional<bool> inJob, inDone;
    engine::FileWorkers::Run([] { return engine::IsMainThread(); },
                             [&](bool job) {
                                 inJob = job;
                                 inDone = engine::IsMainThread();
                             });
    // The completion callback runs during this frame, on the thread that runs the frames.
    engine::Engine::Instance().RunFrames(1);
    ASSERT_TRUE(inDone.has_value());
    EXPECT_FALSE(*inJob);
    EXPECT_TRUE(*inDone);
}

#ifndef NDEBUG
TEST(ThreadDeathTest, MainThreadOnlyCallsAbortOffTheMainThreadInDebugBuilds) {
    // Set before EXPECT_DEATH, which reads the style when it starts its child process.
    GTEST_FLAG_SET(death_test_style, vela::test::DeathTestStyle());
    struct Case {
        const char* what;
        void (*call)();
    } cases[] = {
        {"Engine::Tick", [] { engine::Engine::Instance().Tick(); }},
        {"MainThreadQueue::RunPending", [] { engine::MainThreadQueue::RunPending(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The statement runs in a child process, so the abort does not end the test run. The
        // thread is created inside it because a forked child does not inherit the other threads.
        EXPECT_DEATH(
            {
                Thread t("vela-offmain", c.call);
                t.Join();
            },
            std::string(c.what) + " is for the main thread only; it was called on the thread \"vela-offmain\"");
    }
}
#endif

} // namespace
