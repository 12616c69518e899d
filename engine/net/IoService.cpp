#include "engine/net/IoService.h"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

namespace engine {

namespace {

struct IoState {
    asio::io_context context;
    std::mutex mutex; // guards the worker's start and stop
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::thread worker;
    std::thread::id workerId;
};

IoState& S() {
    // Never destroyed: sockets destroyed during static destruction still find
    // their context.
    static IoState* s = [] {
        auto* state = new IoState();
        std::atexit(&IoService::Shutdown);
        return state;
    }();
    return *s;
}

} // namespace

asio::io_context& IoService::Context() {
    IoState& s = S();
    std::lock_guard lock(s.mutex);
    if (!s.worker.joinable()) {
        s.context.restart();
        s.work.emplace(s.context.get_executor());
        s.worker = std::thread([&s] { s.context.run(); });
        s.workerId = s.worker.get_id();
    }
    return s.context;
}

bool IoService::IsIoThread() {
    IoState& s = S();
    std::lock_guard lock(s.mutex);
    return s.worker.joinable() && std::this_thread::get_id() == s.workerId;
}

void IoService::Shutdown() {
    IoState& s = S();
    std::thread worker;
    {
        std::lock_guard lock(s.mutex);
        if (!s.worker.joinable()) return;
        s.work.reset();
        s.context.stop();
        worker = std::move(s.worker);
        s.workerId = {};
    }
    // A handler that calls Shutdown itself cannot wait for its own thread.
    if (worker.get_id() == std::this_thread::get_id()) worker.detach();
    else worker.join();
}

} // namespace engine
