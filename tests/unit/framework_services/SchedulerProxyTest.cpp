/*
 * Tests the scheduler's proxy, which schedules tasks on an owner's behalf and records their ids so
 * that they can be cancelled together. The cases take a proxy from its pool, schedule through it
 * and sometimes directly on the scheduler, step frames by hand, and compare the fixture's journal
 * or frame list. What they mainly pin down is ownership: releasing or clearing a proxy ends the
 * tasks it recorded and leaves the others running.
 */
#include "SchedulerFixture.h"

#include <functional>

namespace {

using vela::Scheduler;
using Proxy = Scheduler::Proxy;
using ProxyTest = vela::test::SchedulerFixture;
using Callback = Scheduler::Callback;

// The proxy's own per-frame overloads, and its timers, on the same clocks as
// the scheduler's (time scale 0.5, one second of real time per frame).
TEST_F(ProxyTest, OverloadsScheduleAndRecordTheirIds) {
    engine::Time::SetTimeScale(0.5);
    struct Case {
        const char* name;
        std::function<int32_t(Proxy&, const Callback&)> schedule;
        // Frames, out of the six stepped, in which the callback runs. Interval(a, 1, 2, 1) waits 1
        // s and then one period, so it is due at 2 s and 3 s: frames 4 and 6 on the half-speed
        // clock, frames 2 and 3 on the unscaled one.
        std::vector<int> frames;
    } cases[] = {
        {"Update(a)", [](Proxy& p, auto& a) { return p.Update(a); }, {1, 2, 3, 4, 5, 6}},
        {"Update(a, 3): three frames", [](Proxy& p, auto& a) { return p.Update(a, 3); }, {1, 2, 3}},
        {"Update(a, 0): without limit", [](Proxy& p, auto& a) { return p.Update(a, 0); }, {1, 2, 3, 4, 5, 6}},
        {"Update(a, true)", [](Proxy& p, auto& a) { return p.Update(a, true); }, {1, 2, 3, 4, 5, 6}},
        {"Timeout(a)", [](Proxy& p, auto& a) { return p.Timeout(a); }, {1}},
        {"Timeout(a, 1)", [](Proxy& p, auto& a) { return p.Timeout(a, 1); }, {2}},
        {"Timeout(a, 1, true)", [](Proxy& p, auto& a) { return p.Timeout(a, 1, true); }, {1}},
        {"Interval(a, 1)", [](Proxy& p, auto& a) { return p.Interval(a, 1); }, {2, 4, 6}},
        {"Interval(a, 2, true)", [](Proxy& p, auto& a) { return p.Interval(a, 2, true); }, {2, 4, 6}},
        {"Interval(a, 1, 2)", [](Proxy& p, auto& a) { return p.Interval(a, 1, 2); }, {2, 4}},
        {"Interval(a, 1, 2, true)", [](Proxy& p, auto& a) { return p.Interval(a, 1, 2, true); }, {1, 2}},
        {"Interval(a, 1, 2, 1)", [](Proxy& p, auto& a) { return p.Interval(a, 1, 2, 1); }, {4, 6}},
        {"Interval(a, 1, 2, 1, true)", [](Proxy& p, auto& a) { return p.Interval(a, 1, 2, 1, true); }, {2, 3}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        frame = 0;
        frames.clear();
        auto proxy = Proxy::Get();
        const int32_t id = c.schedule(*proxy, MarkFrame());
        EXPECT_EQ(proxy->taskIds().count(id), 1u);
        Frames(6);
        EXPECT_EQ(frames, c.frames);
        Proxy::Release(proxy);
        Scheduler::RemoveAll();
    }
}

TEST_F(ProxyTest, ReleaseCancelsExactlyTheProxysLiveTasks) {
    auto proxy = Proxy::Get();
    Callback mine = Mark("mine"), once = Mark("once"), theirs = Mark("theirs");
    proxy->Update(mine);
    proxy->Timeout(once); // ends on its own in the first frame
    Scheduler::Update(theirs);
    Frame();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"mine", "once", "theirs"}));
    EXPECT_EQ(proxy->taskIds().size(), 2u) << "an ended task's id stays recorded";

    Proxy::Release(proxy);
    EXPECT_TRUE(proxy->taskIds().empty());
    EXPECT_FALSE(Scheduler::Remove(mine)) << "the proxy's task is gone";
    Frame();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"theirs"}));
    EXPECT_EQ(Proxy::Get(), proxy) << "released proxies are reused";
}

TEST_F(ProxyTest, RemoveOnlyCancelsWhatTheProxyScheduled) {
    auto proxy = Proxy::Get();
    Callback mine = Mark("mine"), theirs = Mark("theirs"), none = Mark("none");
    int32_t mineId = proxy->Interval(mine, 1);
    int32_t theirId = Scheduler::Update(theirs);

    // Remove takes the id by reference and sets it to 0 on success, so a variable is needed to
    // show that a refused id stays as it was.
    int32_t copy = theirId;
    EXPECT_FALSE(proxy->Remove(copy)) << "an id the proxy did not record";
    EXPECT_EQ(copy, theirId);
    EXPECT_TRUE(proxy->Remove(theirs)) << "true means the callback is scheduled";
    EXPECT_FALSE(proxy->Remove(none));
    Frame();
    // mine was scheduled first but is a timed task, and those run after the per-frame ones. That
    // theirs appears at all shows that the true result above did not mean it was cancelled.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"theirs", "mine"})) << "the other owner's task keeps running";

    EXPECT_TRUE(proxy->Remove(mineId));
    EXPECT_EQ(mineId, 0);
    EXPECT_TRUE(proxy->taskIds().empty());
    EXPECT_TRUE(proxy->Remove(theirs));
    Frame();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"theirs"}));
    Proxy::Release(proxy);
}

TEST_F(ProxyTest, SchedulingAnExistingCallbackRecordsTheExistingTask) {
    auto proxy = Proxy::Get();
    Callback shared = Mark("shared");
    const int32_t id = Scheduler::Update(shared);
    // No second task is made: the proxy gets the id of the one scheduled directly and records it,
    // so the release below ends that task.
    EXPECT_EQ(proxy->Update(shared), id);
    EXPECT_EQ(proxy->taskIds().count(id), 1u);
    Proxy::Release(proxy);
    Frame();
    EXPECT_TRUE(TakeJournal().empty()) << "the proxy now counts the task as its own and cancelled it";
}

TEST_F(ProxyTest, RemoveAllInsideACallbackOfTheProxy) {
    auto proxy = Proxy::Get();
    proxy->Update(Mark("a"));
    proxy->Update(Callback([&] {
        journal.push_back("clear");
        proxy->RemoveAll();
    }));
    // Queued behind the clearing callback, so it is cancelled before its turn in the first frame;
    // the second frame then has nothing to run.
    proxy->Update(Mark("c"));
    Frames(2);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"a", "clear"}));
    EXPECT_EQ(Scheduler::diagnostics().registered, 0);
    Proxy::Release(proxy);
}

} // namespace
