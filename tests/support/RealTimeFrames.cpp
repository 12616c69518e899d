/*
 * Ticks the engine singleton on the calling thread, pausing a millisecond after each frame.
 */
#include "tests/support/RealTimeFrames.h"

#include "engine/core/Engine.h"

#include <thread>

namespace vela::test {

bool RunRealFramesUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
    auto& engine = engine::Engine::Instance();
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so one that already holds returns true without a
    // frame, even with a limit of zero.
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        engine.Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void RunRealFramesFor(std::chrono::milliseconds duration) {
    // The condition never holds, so the limit alone ends the run.
    RunRealFramesUntil([] { return false; }, duration);
}

} // namespace vela::test
