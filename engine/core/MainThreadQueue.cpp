/*
 * Hands closures from other threads to the main thread through one vector guarded by a mutex. Post
 * appends to it, while RunPending and Clear swap the whole vector out under the lock. They run or
 * destroy the closures after releasing it, so a closure may post again without deadlocking.
 */
#include "engine/core/MainThreadQueue.h"

#include "engine/core/Thread.h"
#include "engine/core/detail/SafeCall.h"

#include <mutex>
#include <vector>

namespace engine {

namespace {

struct QueueState {
    std::mutex mutex;
    std::vector<std::function<void()>> pending;
};

QueueState& S() {
    static QueueState* s = new QueueState(); // workers may post during static destruction
    return *s;
}

} // namespace

void MainThreadQueue::Post(std::function<void()> work) {
    // Calling an empty std::function throws, so one is never queued.
    if (!work) return;
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.pending.push_back(std::move(work));
}

size_t MainThreadQueue::pendingCount() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.pending.size();
}

void MainThreadQueue::Clear() {
    std::vector<std::function<void()>> dropped;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        dropped.swap(s.pending);
    }
    // Destroyed outside the lock: a closure's captures may post again when they go.
}

void MainThreadQueue::RunPending() {
    VELA_ASSERT_MAIN_THREAD("MainThreadQueue::RunPending");
    std::vector<std::function<void()>> work;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        // Work posted by a running closure lands in the emptied shared vector, so it cannot
        // disturb the loop below.
        work.swap(s.pending);
    }
    for (auto& w : work) detail::SafeCall(w, "main-thread callback");
}

} // namespace engine
