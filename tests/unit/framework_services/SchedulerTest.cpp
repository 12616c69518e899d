/*
 * Pins down the scheduler's behaviour frame by frame: which tasks run, on which clock, in what
 * order, and what happens when callbacks schedule, cancel or throw. Each frame runs the per-frame
 * tasks first, then timers on the scaled clock, then timers on the unscaled clock. Tests build
 * callbacks that write to the fixture's journal or frame list, schedule them, step the manual
 * clock and compare the result. Several also read the diagnostics, which show whether cancelled
 * and finished tasks leave the registry and whether their objects return to the pool. The
 * scheduler is shared by the process, so the fixture clears it around each test.
 */
#include "SchedulerFixture.h"

#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "framework/core/SchedulerBehaviour.h"

#include <algorithm>
#include <functional>
#include <random>

namespace {

using vela::Scheduler;
using SchedulerTest = vela::test::SchedulerFixture;
using Callback = Scheduler::Callback;

TEST_F(SchedulerTest, IdsStartAtOneAndGrowByOne) {
    // Ids are not restarted between tests, so exact values can be expected only if no task has
    // been made in this process before.
    if (Scheduler::diagnostics().tasksMade != 0) GTEST_SKIP() << "needs a process of its own (as under CTest)";
    Callback a([] {}), b([] {}), c([] {});
    EXPECT_EQ(Scheduler::Update(a), 1);
    EXPECT_EQ(Scheduler::Timeout(b, 2.0f), 2);
    int32_t id = 2;
    // This frees the object of task 2, so the next call could reuse the object but must not reuse
    // its number.
    EXPECT_TRUE(Scheduler::Remove(id));
    EXPECT_EQ(Scheduler::Interval(c, 1.0f), 3) << "a recycled task object still gets a new id";
}

// Every scheduling overload, at time scale 0.5 and one second of real time per
// frame: scaled time reaches t in frame 2t, unscaled time in frame t.
TEST_F(SchedulerTest, OverloadsRunOnTheirClockAtTheirTimes) {
    engine::Time::SetTimeScale(0.5);
    // A start delay comes before the first period. Interval(a, 1, 2, 2) is therefore due at 3 s
    // and 4 s, which is frames 6 and 8 on the scaled clock and frames 3 and 4 on the unscaled one.
    // With a period of 0 the first run falls where the delay ends: a scaled delay of 2 s gives
    // frames 4, 5 and 6 for three runs, and an unscaled delay of 1.5 s is first reached in frame
    // 2.
    struct Case {
        const char* name;
        std::function<int32_t(const Callback&)> schedule;
        std::vector<int> frames; // frames (1..8) in which the callback runs
    } cases[] = {
        {"Update(a)", [](auto& a) { return Scheduler::Update(a); }, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"Update(a, true)", [](auto& a) { return Scheduler::Update(a, true); }, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"Timeout(a)", [](auto& a) { return Scheduler::Timeout(a); }, {1}},
        {"Timeout(a, 2)", [](auto& a) { return Scheduler::Timeout(a, 2); }, {4}},
        {"Timeout(a, 2, true)", [](auto& a) { return Scheduler::Timeout(a, 2, true); }, {2}},
        {"Timeout(a, 0, true): per-frame queue", [](auto& a) { return Scheduler::Timeout(a, 0, true); }, {1}},
        {"Interval(a, 0): every frame", [](auto& a) { return Scheduler::Interval(a, 0); }, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"Interval(a, 1)", [](auto& a) { return Scheduler::Interval(a, 1); }, {2, 4, 6, 8}},
        {"Interval(a, 2, true)", [](auto& a) { return Scheduler::Interval(a, 2, true); }, {2, 4, 6, 8}},
        {"Interval(a, 2, 2)", [](auto& a) { return Scheduler::Interval(a, 2, 2); }, {4, 8}},
        {"Interval(a, 1, 3, true)", [](auto& a) { return Scheduler::Interval(a, 1, 3, true); }, {1, 2, 3}},
        {"Interval(a, 1, 2, 2)", [](auto& a) { return Scheduler::Interval(a, 1, 2, 2); }, {6, 8}},
        {"Interval(a, 1, 2, 2, true)", [](auto& a) { return Scheduler::Interval(a, 1, 2, 2, true); }, {3, 4}},
        {"Interval(a, 0, 3, 2): after the delay, then per frame",
         [](auto& a) { return Scheduler::Interval(a, 0, 3, 2); }, {4, 5, 6}},
        {"Interval(a, 0, 3, 2, true)", [](auto& a) { return Scheduler::Interval(a, 0, 3, 2, true); }, {2, 3, 4}},
        {"Interval(a, 0, 0, 1.5, true): per frame after the delay",
         [](auto& a) { return Scheduler::Interval(a, 0, 0, 1.5f, true); }, {2, 3, 4, 5, 6, 7, 8}},
        {"negative repeat means without limit", [](auto& a) { return Scheduler::Interval(a, 2, -4, true); }, {2, 4, 6, 8}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        frame = 0;
        frames.clear();
        EXPECT_GT(c.schedule(MarkFrame()), 0);
        Frames(8);
        EXPECT_EQ(frames, c.frames);
        // Rows without a repeat limit would otherwise go on writing into the frame list of the
        // next row.
        Scheduler::RemoveAll();
    }
}

TEST_F(SchedulerTest, SchedulingARegisteredCallbackReturnsItsTaskUnchanged) {
    Callback a = MarkFrame();
    int32_t id = Scheduler::Interval(a, 2);
    // A callback identifies its task while that task is registered, so these three calls return
    // the first id and their own timings are ignored.
    EXPECT_EQ(Scheduler::Timeout(a), id);
    EXPECT_EQ(Scheduler::Update(a, true), id);
    EXPECT_EQ(Scheduler::Interval(a, 1, 1, 0.5f), id);
    Frames(6);
    EXPECT_EQ(frames, (std::vector<int>{2, 4, 6})) << "the first timing holds";
    EXPECT_EQ(Scheduler::diagnostics().registered, 1);
}

TEST_F(SchedulerTest, DueTimesOrderRunsAndEqualTimesRunInIdOrder) {
    Scheduler::Timeout(Mark("c@3"), 3);
    Scheduler::Timeout(Mark("a@1"), 1);
    Scheduler::Timeout(Mark("b@1"), 1);
    Scheduler::Interval(Mark("d"), 0.5f, 2); // d at 0.5 and 1.0; its id is the largest
    Scheduler::Timeout(Mark("e@2"), 2);
    // One long frame makes everything due in a single pass, so only the ordering is tested. d runs
    // at 0.5; at 1 the tie goes by id, a, b and then d; e follows at 2 and c at 3.
    Frame(5);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"d", "a@1", "b@1", "d", "e@2", "c@3"}));
}

TEST_F(SchedulerTest, PassesRunPerFrameThenScaledThenUnscaled) {
    // Scheduled in the reverse of the expected order, so the result must come from the order of
    // the passes and not from the ids.
    Scheduler::Timeout(Mark("unscaled"), 0.5f, true);
    Scheduler::Timeout(Mark("scaled"), 0.5f);
    Scheduler::Update(Mark("frame"));
    Frame();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"frame", "scaled", "unscaled"}));
}

TEST_F(SchedulerTest, PeriodicTaskCatchesUpAfterALongFrame) {
    for (bool unscaled : {false, true}) {
        SCOPED_TRACE(unscaled ? "unscaled clock" : "scaled clock");
        Callback a = Mark("a");
        // Due times count from the clock's value at scheduling, so the second round works the same
        // although time has already moved on by 4 s.
        Scheduler::Interval(a, 1, unscaled);
        Frame(3.5);
        EXPECT_EQ(TakeJournal().size(), 3u) << "due at 1, 2 and 3";
        Frame(0.4);
        EXPECT_TRUE(TakeJournal().empty()) << "next due at 4, not 3.5 + 1";
        Frame(0.1);
        EXPECT_EQ(TakeJournal().size(), 1u);
        Scheduler::RemoveAll();
    }
}

TEST_F(SchedulerTest, PeriodBelowTheClockPrecisionStillEndsTheFrame) {
    Frame(100000); // unscaled clock at 1e5 s, where a float step is about 0.008 s
    Callback a = Mark("a");
    // The period is smaller than one step of the clock, so adding it to a due time of that size in
    // float can leave the due time unchanged. A catch-up loop that relied on the sum alone would
    // then never finish.
    Scheduler::Interval(a, 0.001f, true);
    Frame(0.05);
    const size_t runs = TakeJournal().size();
    // Exact catch-up would need about 50 runs for 0.05 s, whereas steps of about 0.008 s allow
    // only around 6. The bounds accept a range because the exact number depends on rounding.
    EXPECT_GE(runs, 1u);
    EXPECT_LE(runs, 10u);
}

TEST_F(SchedulerTest, TimeScaleZeroStopsOnlyTheScaledClock) {
    Frame();
    engine::Time::SetTimeScale(0);
    Scheduler::Timeout(Mark("scaled"), 1);
    Scheduler::Interval(Mark("unscaled"), 1, true);
    Scheduler::Update(Mark("frame"));
    Frames(3);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"frame", "unscaled", "frame", "unscaled", "frame", "unscaled"}));
    // The scaled timer has been waiting with its full second still to go; one frame at normal
    // speed supplies it. The unscaled interval carries on without noticing the change.
    engine::Time::SetTimeScale(1);
    Frame();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"frame", "scaled", "unscaled"}));
}

TEST_F(SchedulerTest, RemoveByIdResetsTheIdAndRemoveByCallbackFindsTheTask) {
    Callback a = MarkFrame(), b = MarkFrame();
    int32_t id = Scheduler::Interval(a, 1);
    Scheduler::Update(b);
    int32_t unknown = 999;
    EXPECT_FALSE(Scheduler::Remove(unknown));
    EXPECT_EQ(unknown, 999);
    EXPECT_TRUE(Scheduler::Remove(id));
    EXPECT_EQ(id, 0);
    // The first removal set id to 0, which no task has because ids start at 1, so removing twice
    // through the same variable does no harm.
    EXPECT_FALSE(Scheduler::Remove(id));
    EXPECT_TRUE(Scheduler::Remove(b));
    EXPECT_FALSE(Scheduler::Remove(b));
    // Both tasks are gone before any frame runs, so neither the timed nor the per-frame callback
    // may write anything.
    Frames(3);
    EXPECT_TRUE(frames.empty());
}

TEST_F(SchedulerTest, NullCallbackIsRefused) {
    Callback none;
    EXPECT_THROW(Scheduler::Update(none), engine::ArgumentNullException);
    EXPECT_THROW(Scheduler::Interval(none, 1, 2, 3.0f, true), engine::ArgumentNullException);
    EXPECT_THROW(Scheduler::Remove(none), engine::ArgumentNullException);
    // The refused calls must not leave a half-made entry in the registry.
    EXPECT_EQ(Scheduler::diagnostics().registered, 0);
}

// Random due times on both clocks, half of them cancelled from anywhere in
// the heaps: the rest still run exactly once each, in due order.
TEST_F(SchedulerTest, CancellingFromTheMiddleOfTheHeapsKeepsDueOrder) {
    // A fixed seed gives the same sequence on every run, so a failure can be reproduced.
    std::mt19937 rng(7);
    // Due times run from 0.1 to 10.0 s in 100 steps. Each clock gets 150 timers, so some are bound
    // to share a due time and test the tie-break by id.
    std::uniform_int_distribution<int> tenths(1, 100);
    struct Timer {
        int32_t id;
        float due;
        bool unscaled;
        bool cancelled = false;
    };
    std::vector<Timer> timers;
    // Index 0 collects the scaled clock's runs and index 1 the unscaled one's. Pairs compare by
    // due time and then by id, the same order in which the scheduler must run them.
    std::vector<std::pair<float, int32_t>> ran[2];
    std::vector<Callback> callbacks;
    for (int i = 0; i < 300; ++i) {
        const bool unscaled = i % 2 == 1;
        const float due = static_cast<float>(tenths(rng)) / 10.0f;
        const size_t slot = timers.size();
        // The callback keeps an index, not a reference, because timers may move its elements as it
        // grows. Its own entry is added only after Timeout returns, which is early enough since no
        // frame runs before the loop ends.
        Callback cb([&, slot] { ran[timers[slot].unscaled].push_back({timers[slot].due, timers[slot].id}); });
        callbacks.push_back(cb);
        timers.push_back({Scheduler::Timeout(cb, due, unscaled), due, unscaled});
    }
    std::vector<size_t> order(timers.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    // The first half of the shuffled order, 150 timers, is cancelled, alternately by id and by
    // callback, so both ways of removal have to take entries out of arbitrary heap positions.
    for (size_t k = 0; k < order.size() / 2; ++k) {
        Timer& t = timers[order[k]];
        t.cancelled = true;
        if (k % 2 == 0) {
            // A copy is passed because Remove sets its argument to 0, and the timer's record
            // should keep its id.
            int32_t id = t.id;
            ASSERT_TRUE(Scheduler::Remove(id));
        } else {
            ASSERT_TRUE(Scheduler::Remove(callbacks[order[k]]));
        }
    }
    const auto d = Scheduler::diagnostics();
    EXPECT_EQ(d.scaledHeap + d.unscaledHeap, 150) << "cancelled timers leave their heap at once";
    EXPECT_EQ(d.tasksPooled, 150);

    // Twelve seconds pass the latest possible due time of 10 s on both clocks, since the fixture
    // sets the time scale to 1.
    for (int i = 0; i < 12; ++i) Frame(1.0);
    for (int clock = 0; clock < 2; ++clock) {
        SCOPED_TRACE(clock ? "unscaled" : "scaled");
        std::vector<std::pair<float, int32_t>> expected;
        for (auto& t : timers)
            if (!t.cancelled && t.unscaled == (clock == 1)) expected.push_back({t.due, t.id});
        // Sorting the survivors gives the whole expected sequence, so a timer that is missing,
        // repeated or out of place makes the comparison fail.
        std::sort(expected.begin(), expected.end());
        // Within one frame, due order; across frames too, since due order is monotone.
        EXPECT_EQ(ran[clock], expected);
    }
    EXPECT_EQ(Scheduler::diagnostics().registered, 0);
}

TEST_F(SchedulerTest, CallbacksMayScheduleAndCancelWhileAPassRuns) {
    struct Case {
        const char* name;
        // Receives the fixture so that the callbacks can write to its journal and use its helpers;
        // any state a callback needs after act returns must be held by the callback or by kept.
        std::function<void(SchedulerTest&)> act; // schedules the tasks before the frames
        int frameCount;
        std::vector<std::string> journal;
    } cases[] = {
        {"a per-frame task cancelling itself runs once",
         [](SchedulerTest& t) {
             // The id is known only once Update has returned, but the callback needs it, so both
             // share a heap value that is filled in afterwards.
             auto id = std::make_shared<int32_t>();
             *id = Scheduler::Update(Callback([&t, id] {
                 t.journal.push_back("self");
                 EXPECT_TRUE(Scheduler::Remove(*id));
             }));
         },
         3, {"self"}},
        {"a periodic task cancelling itself by callback runs once",
         [](SchedulerTest& t) {
             // If the callback owned itself through a shared pointer it would form a cycle and
             // never be freed, so the fixture owns it and the lambda has only a raw pointer.
             Callback* self = t.Keep<Callback>();
             *self = Callback([&t, self] {
                 t.journal.push_back("tick");
                 EXPECT_TRUE(Scheduler::Remove(*self));
             });
             // A 1 s frame would make this period due four times, so a single tick shows that
             // cancelling also stops the catch-up within the same frame.
             Scheduler::Interval(*self, 0.25f);
         },
         2, {"tick"}},
        {"a task on its last run is already unregistered and can schedule itself anew",
         [](SchedulerTest& t) {
             Callback* self = t.Keep<Callback>();
             auto runs = std::make_shared<int>(0);
             *self = Callback([&t, self, runs] {
                 t.journal.push_back("last");
                 // The registration is dropped before the last run begins. That is why Remove
                 // finds nothing here, and why Timeout below makes a new task instead of returning
                 // the old one.
                 EXPECT_FALSE(Scheduler::Remove(*self));
                 // Runs come in frames 1, 2 and 3; the third does not schedule again, so the
                 // remaining two of the five frames stay quiet.
                 if (++*runs < 3) {
                     EXPECT_GT(Scheduler::Timeout(*self, 1), 0);
                 }
             });
             Scheduler::Timeout(*self, 1);
         },
         5, {"last", "last", "last"}},
        {"a per-frame task cancelled earlier in the same pass does not run",
         [](SchedulerTest& t) {
             auto victim = std::make_shared<int32_t>();
             // Queued before the victim, so it runs first. In the second frame the shared id is
             // already 0, and its Remove has no effect.
             Scheduler::Update(Callback([&t, victim] {
                 t.journal.push_back("killer");
                 Scheduler::Remove(*victim);
             }));
             *victim = Scheduler::Update(t.Mark("victim"));
         },
         2, {"killer", "killer"}},
        {"a heap task cancelled by an earlier one in the same pass does not run",
         [](SchedulerTest& t) {
             auto victim = std::make_shared<int32_t>();
             // Both timers are due at 0.5 s, and this one has the smaller id, so it comes first
             // and can cancel the other.
             Scheduler::Timeout(Callback([&t, victim] {
                 t.journal.push_back("killer");
                 Scheduler::Remove(*victim);
             }), 0.5f);
             *victim = Scheduler::Timeout(t.Mark("victim"), 0.5f);
         },
         2, {"killer"}},
        {"a per-frame task added during pass 1 runs from the next frame, ahead of the survivors",
         [](SchedulerTest& t) {
             auto added = std::make_shared<bool>(false);
             Scheduler::Update(Callback([&t, added] {
                 t.journal.push_back("first");
                 if (!*added) {
                     *added = true;
                     // The new task joins the queue while this callback is still running, which
                     // puts it in front of the running task from the second frame on.
                     Scheduler::Update(t.Mark("added"));
                 }
             }));
         },
         3, {"first", "added", "first", "added", "first"}},
        {"a timer scheduled from a timer callback runs at its own due time",
         [](SchedulerTest& t) {
             Scheduler::Timeout(Callback([&t] {
                 t.journal.push_back("outer");
                 Scheduler::Timeout(t.Mark("inner"), 0.0001f);
             }), 0.5f);
         },
         2, {"outer", "inner"}},
        {"RemoveAll from a per-frame callback ends every task, the running one too",
         [](SchedulerTest& t) {
             Scheduler::Update(t.Mark("before"));
             Scheduler::Update(Callback([&t] {
                 t.journal.push_back("clear");
                 Scheduler::RemoveAll();
             }));
             // This task and the two timers below are still waiting when the clear happens, so
             // none of them may run in any of the three frames.
             Scheduler::Update(t.Mark("after"));
             Scheduler::Timeout(t.Mark("scaled"), 0.5f);
             Scheduler::Interval(t.Mark("unscaled"), 0.5f, true);
         },
         3, {"before", "clear"}},
        {"RemoveAll from a heap callback ends every task, the running one too",
         [](SchedulerTest& t) {
             Scheduler::Update(t.Mark("frame"));
             // With a 0.5 s period this task is due twice in the first 1 s frame. It must still
             // run only once, and neither the 0.6 s timer nor the unscaled pass that follows may
             // run anything.
             Scheduler::Interval(Callback([&t] {
                 t.journal.push_back("clear");
                 Scheduler::RemoveAll();
             }), 0.5f);
             Scheduler::Interval(t.Mark("later"), 0.6f);
             Scheduler::Interval(t.Mark("unscaled"), 0.5f, true);
         },
         3, {"frame", "clear"}},
        {"RemoveAll then new tasks from the same callback: the new ones live",
         [](SchedulerTest& t) {
             Scheduler::Interval(Callback([&t] {
                 t.journal.push_back("reset");
                 Scheduler::RemoveAll();
                 // The per-frame pass of this frame is already over when the timer pass gets here,
                 // so fresh runs in frames 2 and 3 only.
                 Scheduler::Update(t.Mark("fresh"));
             }), 0.5f, 1);
         },
         3, {"reset", "fresh", "fresh"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        c.act(*this);
        Frames(c.frameCount);
        EXPECT_EQ(journal, c.journal);
        Scheduler::RemoveAll();
        // Callbacks hold raw pointers into kept, so the values may go only after RemoveAll has
        // ended the tasks that use them.
        kept.clear();
        // Cancelled per-frame tasks stay in their queue until a pass reaches them, so one more
        // frame is needed before the pool count can be complete.
        Frame();
        const auto d = Scheduler::diagnostics();
        EXPECT_EQ(d.registered, 0);
        EXPECT_EQ(d.tasksPooled, d.tasksMade) << "every task object is back in the pool";
    }
}

TEST_F(SchedulerTest, TaskObjectsAreRecycled) {
    Callback a = MarkFrame();
    // This first round makes sure that the pool holds at least one object, so the fifty rounds
    // below should not have to make another.
    int32_t id = Scheduler::Timeout(a, 5);
    ASSERT_TRUE(Scheduler::Remove(id));
    const auto before = Scheduler::diagnostics();
    for (int i = 0; i < 50; ++i) {
        id = Scheduler::Timeout(a, 5);
        ASSERT_TRUE(Scheduler::Remove(id));
    }
    auto d = Scheduler::diagnostics();
    EXPECT_EQ(d.tasksMade, before.tasksMade) << "a cancelled heap task goes back to the pool at once";
    EXPECT_EQ(d.tasksPooled, before.tasksPooled);

    id = Scheduler::Update(a);
    ASSERT_TRUE(Scheduler::Remove(id));
    d = Scheduler::diagnostics();
    EXPECT_EQ(d.perFrameQueue, 1) << "a cancelled per-frame task waits in the queue";
    EXPECT_EQ(d.tasksPooled, before.tasksPooled - 1);
    Frame();
    d = Scheduler::diagnostics();
    EXPECT_EQ(d.perFrameQueue, 0);
    EXPECT_EQ(d.tasksPooled, before.tasksPooled) << "recycled, without running, when pass 1 reaches it";
    EXPECT_TRUE(frames.empty());

    // An old id never names the task that reuses its object.
    int32_t first = Scheduler::Timeout(a, 1);
    // Remove will set first to 0, so the old number has to be saved to try it again later.
    int32_t stale = first;
    ASSERT_TRUE(Scheduler::Remove(first));
    int32_t second = Scheduler::Timeout(a, 1);
    EXPECT_NE(second, stale);
    EXPECT_FALSE(Scheduler::Remove(stale));
    EXPECT_EQ(Scheduler::diagnostics().registered, 1);
}

TEST_F(SchedulerTest, ARaisingCallbackDefersTheRestOfTheFrame) {
    engine::LogCapture log;
    bool raiseOnce = true;
    Callback bad([] { throw std::runtime_error("per-frame failure"); });
    Callback flaky([&] {
        journal.push_back("flaky");
        // exchange returns the old value and stores false, so only the first run throws and the
        // task can succeed when it is tried again.
        if (std::exchange(raiseOnce, false)) throw std::runtime_error("heap failure");
    });
    const int32_t badId = Scheduler::Update(bad);
    Scheduler::Update(Mark("frame"));
    Scheduler::Interval(flaky, 1);
    Scheduler::Timeout(Mark("after-flaky"), 1);
    Scheduler::Timeout(Mark("unscaled"), 0.5f, true);

    // The exception is logged and does not reach the test. It also skips the timer passes, so the
    // unscaled timer due at 0.5 s has to wait.
    Frame();
    EXPECT_TRUE(log.Contains(engine::LogType::Exception, "per-frame failure"));
    EXPECT_TRUE(TakeJournal().empty()) << "the failing per-frame task ended the frame's passes";

    // The throwing per-frame task is gone, so the frame reaches the scaled timers, where flaky
    // throws in turn and holds up after-flaky and the unscaled pass.
    Frame();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"frame", "flaky"}));
    EXPECT_TRUE(log.Contains(engine::LogType::Exception, "heap failure"));

    // The scaled clock is at 3 now. flaky runs for 1, then after-flaky for 1, then flaky for 2 and
    // 3, and the unscaled timer finally gets its turn.
    Frame();
    EXPECT_EQ(TakeJournal(),
              (std::vector<std::string>{"frame", "flaky", "after-flaky", "flaky", "flaky", "unscaled"}))
        << "the raising heap task stayed due at 1, runs before the task it held up, and catches up to 3";
    int32_t id = badId;
    EXPECT_FALSE(Scheduler::Remove(id)) << "the raising per-frame task ended";
    const int32_t again = Scheduler::Update(bad);
    EXPECT_NE(again, badId) << "scheduling its callback again makes a new task, not the dead id";
    Frame();
    // The three are the per-frame failure in frame 1, the heap failure in frame 2 and the
    // per-frame failure in frame 4.
    EXPECT_EQ(log.Messages(engine::LogType::Exception).size(), 3u) << "the new task runs (and raises) again";
}

TEST_F(SchedulerTest, ACallbackThatCancelsEverythingAndSchedulesAgainRunsTheNewTaskFromTheNextFrame) {
    int ran = 0;
    Callback again([&] { ++ran; });
    Callback reset([&] {
        Scheduler::RemoveAll();
        Scheduler::Update(again);
    });
    Scheduler::Update(reset);
    // Nine tasks wait behind reset, so the queue is still full of cancelled entries when the new
    // task is added. Those entries must neither run nor make the new task run early or twice.
    for (int i = 0; i < 9; ++i) Scheduler::Update(Mark("queued " + std::to_string(i)));
    Frame();
    EXPECT_EQ(ran, 0) << "added during the pass";
    EXPECT_TRUE(TakeJournal().empty()) << "cancelled before the pass reached them";
    Frame();
    EXPECT_EQ(ran, 1) << "once per frame";
    Frame();
    EXPECT_EQ(ran, 2);
}

TEST_F(SchedulerTest, TheHookLivesOnASceneObjectThatSurvivesSceneChanges) {
    Scheduler::Update(MarkFrame());
    auto go = engine::GameObject::Find("Scheduler");
    ASSERT_NE(go, nullptr);
    EXPECT_NE(go->GetComponent<vela::SchedulerBehaviour>(), nullptr);
    EXPECT_TRUE(go->survivesSceneChange());
    // The loader creates an object of its own, so the change leads to a scene with content and not
    // an empty one.
    engine::SceneManager::RegisterScene("Next", [] { engine::GameObject::Create("NextRoot"); });
    engine::SceneManager::LoadScene("Next");
    Frames(2);
    EXPECT_TRUE(go->IsAlive());
    // The task was scheduled before the scene change and runs in both frames after it, so the
    // registration survives along with the object.
    EXPECT_EQ(frames, (std::vector<int>{1, 2}));
}

} // namespace
