#pragma once
// The one hand-off from any thread to the engine's main thread. Platform
// callbacks (an SDK's "initialisation complete") and the results of work done
// on worker threads (transfers, copies, flushes) are posted here and run on the
// main thread at one fixed point of the frame: the start of the Network phase,
// before the network hooks. Work runs in posting order; work posted while the
// queue runs waits for the next frame. An exception that leaves a piece of work
// is logged; the rest still runs.
//
//   MainThreadQueue::Post([result] { OnCopied(result); }); // from a worker
#include <cstddef>
#include <functional>

namespace engine {

class MainThreadQueue {
public:
    // Any thread.
    static void Post(std::function<void()> work);
    // Any thread.
    static size_t pendingCount();
    // Drops what is queued, without running it. Any thread.
    static void Clear();
    // Runs what was queued before this call. The frame loop calls it; main
    // thread only (checked in debug builds).
    static void RunPending();
};

} // namespace engine
