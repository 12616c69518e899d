/*
 * Exercises the worker pool for file jobs: groups of items, cancelling and shutdown. The fixture
 * makes the timing predictable by holding a chosen number of workers on a latch, so that a test
 * decides which jobs run and which stay queued. Results come back through callbacks on the main
 * thread, which the tests let in by running a frame by hand. Counters touched on workers are
 * shared atomics, while the end callbacks write plain locals. Held workers have to be let go
 * before anything waits for the pool.
 */
#include "engine/core/FileWorkers.h"

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using engine::Engine;
using engine::FileWorkers;

class FileWorkersTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Instance().UseManualClock();
        Engine::Instance().Reset();
        engine::MainThreadQueue::Clear();
    }
    void TearDown() override {
        if (m_release) m_release->count_down(); // a failed check must not leave workers held
        // This has to follow the release: a job still blocked on the latch would keep the pool
        // from ever becoming idle.
        FileWorkers::WaitIdle();
        Engine::Instance().Reset();
        // Cleared last because jobs that end during the wait may leave callbacks behind, and those
        // refer to locals of a test body that has already returned.
        engine::MainThreadQueue::Clear();
    }
    // The tests check results right after a frame without waiting for the workers themselves, so
    // they count on a frame under the manual clock to let open jobs end. Held jobs are therefore
    // released before a frame is run.
    static void RunFrame() { Engine::Instance().RunFrames(1); }

    // Occupies `n` workers with jobs that wait for Release(); returns once
    // all of them run. Each counts in `ended` when it ends and in `done` on
    // the main thread.
    void HoldWorkers(int n) {
        // One count serves all the holders, so a single count_down frees every one of them. Each
        // job keeps its own reference, which lets the fixture drop its pointer while workers are
        // still waking up.
        m_release = std::make_shared<std::latch>(1);
        auto started = std::make_shared<std::atomic<int>>(0);
        for (int i = 0; i < n; ++i)
            FileWorkers::Run(
                [release = m_release, started, ended = m_ended] {
                    // Counted before the wait, and no holder returns before the release, so
                    // reaching `n` means that `n` different workers are occupied. With `n` above
                    // the number of workers the loop below would never end.
                    started->fetch_add(1);
                    release->wait();
                    // Counted on the worker, so it can be read without a frame; `m_done` moves
                    // only once the main thread has run the callback.
                    ended->fetch_add(1);
                    return true;
                },
                [done = m_done](bool) { ++*done; });
        while (started->load() < n) std::this_thread::yield();
    }
    // Needs an earlier HoldWorkers. Dropping the pointer tells TearDown that nothing is held any
    // more; counting the same latch down twice would take it below zero, which is undefined
    // behaviour.
    void Release() {
        m_release->count_down();
        m_release.reset();
    }

    std::shared_ptr<std::latch> m_release;
    std::shared_ptr<std::atomic<int>> m_ended = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<int> m_done = std::make_shared<int>(0);
};

// The table covers the edges of the split: no items at all, fewer items than jobs (5 over 8), an
// uneven split (100 over 3) and a job count of zero, which must still run all 7 items.
TEST_F(FileWorkersTest, AGroupRunsEveryItemOnceAndItsEndOnceOnTheMainThread) {
    struct Case {
        size_t count;
        size_t jobs;
    } cases[] = {{0, 8}, {1, 8}, {5, 8}, {100, 8}, {100, 3}, {7, 1}, {7, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count) + ", jobs " + std::to_string(c.jobs));
        // Sized once and never resized, because atomics can be neither copied nor moved. Each item
        // has its own counter, so an item run twice cannot hide one that was skipped.
        auto runs = std::make_shared<std::vector<std::atomic<int>>>(c.count);
        auto offMain = std::make_shared<std::atomic<int>>(0);
        int allDone = 0;
        bool allDoneOnMain = false;
        // Summed inside the end callback: for 100 items it is 100 only if they had all run by
        // then. A sum taken after the frames would say nothing about that order.
        size_t runsSeenByAllDone = 0;
        FileWorkers::JobId id = FileWorkers::RunGroup(
            c.count,
            [runs, offMain](size_t i) {
                (*runs)[i].fetch_add(1);
                if (!engine::IsMainThread()) offMain->fetch_add(1);
            },
            [&] {
                ++allDone;
                allDoneOnMain = engine::IsMainThread();
                for (auto& r : *runs) runsSeenByAllDone += static_cast<size_t>(r.load());
            },
            c.jobs);
        EXPECT_NE(id, FileWorkers::kNoJob);
        EXPECT_EQ(allDone, 0) << "never inside RunGroup";
        RunFrame();
        // A further frame, so that an end delivered a second time would show up as a count of 2.
        RunFrame();
        EXPECT_EQ(allDone, 1);
        EXPECT_TRUE(allDoneOnMain);
        EXPECT_EQ(runsSeenByAllDone, c.count) << "every item had ended before";
        EXPECT_EQ(offMain->load(), static_cast<int>(c.count));
        for (size_t i = 0; i < c.count; ++i) ASSERT_EQ((*runs)[i].load(), 1) << i;
    }
}

TEST_F(FileWorkersTest, AGroupItemThatThrowsIsLoggedAndTheRestStillRun) {
    engine::LogCapture log;
    auto runs = std::make_shared<std::atomic<int>>(0);
    int allDone = 0;
    FileWorkers::RunGroup(
        10,
        [runs](size_t i) {
            // Two jobs share the ten items, so the one that meets item 3 may have more to do after
            // it. Nine counted runs show that the exception cost only its own item.
            if (i == 3) throw std::runtime_error("item 3 failed");
            runs->fetch_add(1);
        },
        [&] { ++allDone; }, 2);
    RunFrame();
    EXPECT_EQ(runs->load(), 9);
    EXPECT_EQ(allDone, 1);
    EXPECT_TRUE(log.Contains(engine::LogType::Exception, "item 3 failed"));
}

TEST_F(FileWorkersTest, CancelTakesBackWhatHasNotStartedAndSaysWhenItIsTooLate) {
    // All but one worker held: the next job runs, what follows it waits.
    HoldWorkers(FileWorkers::kWorkerCount - 1);
    auto runningStarted = std::make_shared<std::atomic<bool>>(false);
    // A latch apart from the fixture's, so this job is held on its own and takes the last free
    // worker.
    auto gate = std::make_shared<std::latch>(1);
    int runningDone = 0;
    FileWorkers::JobId running = FileWorkers::Run(
        [runningStarted, gate] {
            *runningStarted = true;
            gate->wait();
            return 0;
        },
        [&](int) { ++runningDone; });
    while (!*runningStarted) std::this_thread::yield();

    // Every worker is busy from here until the gate opens, so the two jobs and the group below are
    // certain to be still queued when they are cancelled.
    auto queuedRan = std::make_shared<std::atomic<int>>(0);
    int queuedDone = 0;
    FileWorkers::JobId queued = FileWorkers::Run([queuedRan] { return queuedRan->fetch_add(1); }, [&](int) { ++queuedDone; });
    int groupDone = 0;
    FileWorkers::JobId group = FileWorkers::RunGroup(6, [queuedRan](size_t) { queuedRan->fetch_add(1); }, [&] { ++groupDone; }, 3);
    FileWorkers::JobId kept = FileWorkers::Run([queuedRan] { return queuedRan->fetch_add(1); }, [&](int) { ++queuedDone; });

    EXPECT_FALSE(FileWorkers::Cancel(running)) << "a running job is too late";
    EXPECT_TRUE(FileWorkers::Cancel(queued));
    EXPECT_FALSE(FileWorkers::Cancel(queued)) << "cancelled already";
    EXPECT_TRUE(FileWorkers::Cancel(group)) << "none of its jobs had started";
    EXPECT_FALSE(FileWorkers::Cancel(FileWorkers::kNoJob));
    // The sum is (kWorkerCount - 1) held, 1 running and 1 queued. The cancelled job and the
    // cancelled group no longer count.
    EXPECT_EQ(FileWorkers::busyCount(), size_t(FileWorkers::kWorkerCount) + 1) << "the held, the running and `kept`";

    gate->count_down();
    Release();
    RunFrame();
    RunFrame();
    EXPECT_EQ(runningDone, 1) << "a job too late to cancel ends as if no cancel came";
    EXPECT_EQ(queuedRan->load(), 1) << "only `kept` ran";
    EXPECT_EQ(queuedDone, 1);
    EXPECT_EQ(groupDone, 0);
    EXPECT_FALSE(FileWorkers::Cancel(kept)) << "ended: too late";
}

TEST_F(FileWorkersTest, AGroupIsTooLateToCancelOnceOneOfItsJobsHasStarted) {
    HoldWorkers(FileWorkers::kWorkerCount - 1);
    auto firstStarted = std::make_shared<std::atomic<bool>>(false);
    auto gate = std::make_shared<std::latch>(1);
    auto items = std::make_shared<std::atomic<int>>(0);
    int allDone = 0;
    FileWorkers::JobId group = FileWorkers::RunGroup(
        4,
        [firstStarted, gate, items](size_t i) {
            // Only the first item blocks. The single free worker stops there, which leaves the
            // group half started: one job running and the other in the queue.
            if (i == 0) {
                *firstStarted = true;
                gate->wait();
            }
            items->fetch_add(1);
        },
        [&] { ++allDone; }, 2);
    while (!*firstStarted) std::this_thread::yield();
    EXPECT_FALSE(FileWorkers::Cancel(group)) << "its first job runs; its second is still queued";
    gate->count_down();
    Release();
    RunFrame();
    EXPECT_EQ(items->load(), 4) << "every item runs";
    EXPECT_EQ(allDone, 1);
}

TEST_F(FileWorkersTest, ShutdownDropsQueuedJobsFinishesRunningOnesAndJoinsTheWorkers) {
    engine::LogCapture log;
    HoldWorkers(FileWorkers::kWorkerCount);
    auto queuedRan = std::make_shared<std::atomic<int>>(0);
    int queuedDone = 0;
    for (int i = 0; i < 5; ++i)
        FileWorkers::Run([queuedRan] { return queuedRan->fetch_add(1); }, [&](int) { ++queuedDone; });
    EXPECT_EQ(FileWorkers::busyCount(), size_t(FileWorkers::kWorkerCount) + 5);

    bool hadWorkers = false;
    // Shutdown waits for the running jobs, and those wait for this thread to release them, so it
    // has to be called from another thread. `hadWorkers` is read only after the join.
    engine::Thread shutter("vela-shutter", [&] { hadWorkers = FileWorkers::Shutdown(); });
    // The queue is dropped at once; the running jobs are waited for, and
    // work that comes meanwhile is refused.
    while (FileWorkers::busyCount() != size_t(FileWorkers::kWorkerCount)) std::this_thread::yield();
    // The count has fallen from kWorkerCount + 5 to kWorkerCount, so the shutdown has begun; the
    // workers are still held, so it cannot have finished. This job is sure to arrive in between.
    const FileWorkers::JobId refused = FileWorkers::Run([] { return 0; }, [](int) {});
    Release();
    shutter.Join();

    EXPECT_TRUE(hadWorkers);
    EXPECT_EQ(refused, FileWorkers::kNoJob);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "a job was refused"));
    EXPECT_EQ(m_ended->load(), FileWorkers::kWorkerCount) << "the running jobs finished";
    EXPECT_EQ(queuedRan->load(), 0) << "the queued jobs were dropped";
    EXPECT_EQ(FileWorkers::busyCount(), 0u);
    RunFrame();
    EXPECT_EQ(*m_done, FileWorkers::kWorkerCount) << "the ends of the finished jobs still reach the main thread";
    EXPECT_EQ(queuedDone, 0);
    EXPECT_FALSE(FileWorkers::Shutdown()) << "nothing left to stop";

    // Work after the shutdown starts the workers again.
    int later = 0;
    EXPECT_NE(FileWorkers::Run([] { return 7; }, [&](int v) { later = v; }), FileWorkers::kNoJob);
    RunFrame();
    EXPECT_EQ(later, 7);
}

} // namespace
