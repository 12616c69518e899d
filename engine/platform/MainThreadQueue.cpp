/*
 * Collects callbacks in a process-wide list that no lock guards and drains it from one engine
 * frame hook, running each callback through SafeCall.
 */
#include "engine/platform/MainThreadQueue.h"

#include "engine/core/Engine.h"
#include "engine/core/detail/SafeCall.h"

#include <vector>

namespace engine {

namespace {

struct QueueState {
    std::vector<std::function<void()>> pending;
    int hookId = 0;
};

QueueState& S() {
    static QueueState* s = new QueueState();
    return *s;
}

void RunPending() {
    // The list is taken out first, so a callback that posts appends to the emptied one and cannot
    // invalidate this loop's iterators.
    auto work = std::move(S().pending);
    S().pending.clear();
    for (auto& w : work) detail::SafeCall(w, "main-thread callback");
}

} // namespace

void MainThreadQueue::Post(std::function<void()> work) {
    auto& s = S();
    if (!work) return;
    s.pending.push_back(std::move(work));
    // The hook is made on first use, and again after an engine reset dropped it.
    Engine& engine = Engine::Instance();
    if (s.hookId == 0 || !engine.HasFrameHook(s.hookId)) s.hookId = engine.AddFrameHook(FramePhase::Network, RunPending);
}

size_t MainThreadQueue::pendingCount() { return S().pending.size(); }

void MainThreadQueue::Clear() { S().pending.clear(); }

} // namespace engine
