#include "engine/net/IoService.h"

#include "engine/core/Thread.h"
#include "engine/core/ThreadShutdown.h"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include <mutex>
#include <optional>

namespace engine {

namespace {

struct IoState {
    asio::io_context context;
    std::mutex mutex; // guards the worker's start and stop
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    Thread worker;
};

IoState& S() {
    // Never destroyed: sockets destroyed during static destruction still find
    // their context.
    static IoState* s = new IoState();
    return *s;
}

// The shutdown step: true when a worker was running.
bool StopWorker() {
    IoState& s = S();
    Thread worker;
    {
        std::lock_guard lock(s.mutex);
        if (!s.worker.joinable()) return false;
        s.work.reset();
        s.context.stop();
        worker = std::move(s.worker);
    }
    // A handler that shuts the service down cannot wait for its own thread:
    // `worker` then retires as it goes, and the engine's shutdown joins it.
    if (!worker.IsCurrent()) worker.Join();
    return true;
}

} // namespace

asio::io_context& IoService::Context() {
    IoState& s = S();
    std::lock_guard lock(s.mutex);
    if (!s.worker.joinable()) {
        detail::SetShutdownStep(ShutdownStep::IoThread, &StopWorker);
        s.context.restart();
        s.work.emplace(s.context.get_executor());
        s.worker = Thread("vela-io", [&s] { s.context.run(); });
    }
    return s.context;
}

bool IoService::IsIoThread() {
    IoState& s = S();
    std::lock_guard lock(s.mutex);
    return s.worker.IsCurrent();
}

void IoService::Shutdown() { StopWorker(); }

} // namespace engine
