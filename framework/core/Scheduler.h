#pragma once
// Scheduler: the process-wide timer service. A callback runs every frame, once
// after a delay, or repeatedly at an interval, on the scaled game clock or the
// unscaled real clock; every scheduling call returns a task id for cancelling.
// One callback has at most one live task: scheduling a callback that already
// has one returns that task's id and changes nothing. All callbacks run on the
// main thread from the frame hook on the scene object "Scheduler", which the
// first use of the scheduler creates and which survives scene changes.
//
//   int32_t id = vela::Scheduler::Interval(engine::Action<>::Bind<&Hud::Blink>(this), 0.5f);
//   vela::Scheduler::Timeout(onLater, 2.0f, true);   // in 2 s of real time
//   vela::Scheduler::Remove(id);                      // id is 0 afterwards
//
// Each frame runs three passes: the per-frame tasks, the scaled-clock timers,
// the unscaled-clock timers. Timers due at the same time run in the order they
// were made; cancelling costs O(log n) and a frame touches only the tasks that
// are due. Callbacks may schedule and cancel tasks, their own included, while
// a pass runs. An error raised by a callback leaves the frame hook; the
// remaining passes of that frame run in the next one.
#include "engine/core/Delegate.h"

#include <concepts>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <unordered_set>

namespace vela {

class SchedulerBehaviour;

class Scheduler {
public:
    using Callback = engine::Action<>;
    class Proxy;

    Scheduler() = delete;

    // Every frame, from the next pass on.
    static int32_t Update(const Callback& action);
    static int32_t Update(const Callback& action, bool ignoreTimeScale);
    // Once, after `delay` seconds (none: in the next pass).
    static int32_t Timeout(const Callback& action);
    static int32_t Timeout(const Callback& action, float delay);
    static int32_t Timeout(const Callback& action, float delay, bool ignoreTimeScale);
    // Every `interval` seconds, first after interval + delay; `repeat` runs
    // (0 = without limit). Interval 0 with a delay: every frame after the delay.
    static int32_t Interval(const Callback& action, float interval);
    static int32_t Interval(const Callback& action, float interval, bool ignoreTimeScale);
    static int32_t Interval(const Callback& action, float interval, int32_t repeat);
    // Takes exactly a bool, so that Interval(a, 1, 3, 2) means a delay of 2.
    static int32_t Interval(const Callback& action, float interval, int32_t repeat,
                            std::same_as<bool> auto ignoreTimeScale) {
        return Schedule(action, interval, repeat, 0, ignoreTimeScale);
    }
    static int32_t Interval(const Callback& action, float interval, int32_t repeat, float delay);
    static int32_t Interval(const Callback& action, float interval, int32_t repeat, float delay,
                            bool ignoreTimeScale);

    // Cancels the registered task with that id and sets `taskId` to 0; false,
    // with `taskId` unchanged, when no registered task has it.
    static bool Remove(int32_t& taskId);
    // Cancels the registered task of that callback; false when there is none.
    static bool Remove(const Callback& action);
    // Cancels every task (from inside a callback too: the running one ends
    // when its callback returns).
    static void RemoveAll();

    // Counts for tests and benchmarks.
    struct Diagnostics {
        int32_t registered = 0;    // tasks that can still run
        int32_t scaledHeap = 0;    // entries of the scaled-clock heap
        int32_t unscaledHeap = 0;  // entries of the unscaled-clock heap
        int32_t perFrameQueue = 0; // entries of the per-frame queue
        int32_t tasksMade = 0;     // task objects ever made
        int32_t tasksPooled = 0;   // task objects waiting for reuse
    };
    static Diagnostics diagnostics();

private:
    friend class SchedulerBehaviour;
    struct Task;
    struct State;

    static State& state();
    static int32_t Schedule(const Callback& action, float interval, int32_t repeat, float delay,
                            bool ignoreTimeScale);
    // The three passes of one frame.
    static void RunPasses(SchedulerBehaviour& hook);
};

// Scheduler.Proxy: a per-owner handle on the scheduler that remembers the ids
// of the tasks it scheduled, so that an owner can cancel all of them at once.
// Proxies come from a process-wide pool; returning one cancels its tasks.
//
//   auto tasks = vela::Scheduler::Proxy::Get();
//   tasks->Update(onFrame, 3);            // the next three frames
//   vela::Scheduler::Proxy::Release(tasks);
class Scheduler::Proxy {
public:
    Proxy();
    Proxy(const Proxy&) = delete;
    Proxy& operator=(const Proxy&) = delete;

    static std::shared_ptr<Proxy> Get();
    // Returns the proxy to the pool, which cancels all its tasks.
    static void Release(const std::shared_ptr<Proxy>& proxy);

    int32_t Update(const Callback& action);
    // A per-frame task that runs on `repeat` frames, then ends (0 = without limit).
    int32_t Update(const Callback& action, int32_t repeat);
    int32_t Update(const Callback& action, bool ignoreTimeScale);
    int32_t Timeout(const Callback& action);
    int32_t Timeout(const Callback& action, float delay);
    int32_t Timeout(const Callback& action, float delay, bool ignoreTimeScale);
    int32_t Interval(const Callback& action, float interval);
    int32_t Interval(const Callback& action, float interval, bool ignoreTimeScale);
    int32_t Interval(const Callback& action, float interval, int32_t repeat);
    int32_t Interval(const Callback& action, float interval, int32_t repeat, std::same_as<bool> auto ignoreTimeScale) {
        return Record(Scheduler::Schedule(action, interval, repeat, 0, ignoreTimeScale));
    }
    int32_t Interval(const Callback& action, float interval, int32_t repeat, float delay);
    int32_t Interval(const Callback& action, float interval, int32_t repeat, float delay, bool ignoreTimeScale);

    // Cancels the task if this proxy scheduled it (and sets `taskId` to 0);
    // otherwise false.
    bool Remove(int32_t& taskId);
    // False when the callback has no task. Otherwise true, and the task is
    // cancelled only when this proxy scheduled it: true means "scheduled", not
    // "cancelled here".
    bool Remove(const Callback& action);
    // Cancels every task this proxy scheduled that is still alive.
    void RemoveAll();

    // Ids recorded by this proxy (tasks that ended on their own stay listed
    // until removed).
    const std::pmr::unordered_set<int32_t>& taskIds() const { return m_TaskIds; }

private:
    int32_t Record(int32_t id);

    std::pmr::unordered_set<int32_t> m_TaskIds;
};

} // namespace vela
