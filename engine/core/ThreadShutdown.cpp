#include "engine/core/ThreadShutdown.h"

#include "engine/core/Thread.h"

#include <array>
#include <cstdlib>
#include <mutex>

namespace engine {

namespace {

constexpr size_t kSteps = 3;

struct Steps {
    std::mutex mutex;
    std::array<bool (*)(), kSteps> stop = {};
    // Held while the steps run: two shutdowns at once run one after the other.
    std::mutex running;
};

Steps& S() {
    static Steps* steps = new Steps(); // used at exit, after static destructors may have run
    return *steps;
}

} // namespace

const char* ShutdownStepName(ShutdownStep step) {
    switch (step) {
    case ShutdownStep::NetworkThread: return "network thread";
    case ShutdownStep::IoThread: return "I/O thread";
    case ShutdownStep::FileWorkers: return "file workers";
    }
    return "unknown";
}

std::vector<ShutdownStep> ShutdownThreads() {
    auto& s = S();
    std::lock_guard running(s.running);
    std::vector<ShutdownStep> stopped;
    for (size_t i = 0; i < kSteps; ++i) {
        bool (*stop)() = nullptr;
        {
            std::lock_guard lock(s.mutex);
            stop = s.stop[i];
        }
        if (stop && stop()) stopped.push_back(static_cast<ShutdownStep>(i));
    }
    Thread::JoinRetired();
    return stopped;
}

namespace detail {

void SetShutdownStep(ShutdownStep step, bool (*stop)()) {
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit([] { ShutdownThreads(); }); });
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.stop[static_cast<size_t>(step)] = stop;
}

} // namespace detail

} // namespace engine
