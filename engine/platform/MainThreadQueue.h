#pragma once
// Work handed to the engine's main thread for the next frame: the platform
// delivers callbacks there (an SDK's "initialisation complete"), never inside
// the call that asked for them. Queued work runs in the Network phase of the
// next frame, in posting order; work posted while the queue runs waits for the
// frame after. An exception that leaves a piece of work is logged; the rest
// still runs. Post on the main thread.
#include <cstddef>
#include <functional>

namespace engine {

class MainThreadQueue {
public:
    static void Post(std::function<void()> work);
    static size_t pendingCount();
    // Drops what is queued, without running it.
    static void Clear();
};

} // namespace engine
