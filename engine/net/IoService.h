#pragma once
// The engine's I/O service: one Asio io_context run by one worker thread
// ("vela-io"), for sockets whose completions must not wait for the frame loop.
// The worker starts on first use; the engine's shutdown (ThreadShutdown.h)
// stops and joins it after the network thread. Completion handlers
// run on that worker; work that must touch main-thread state goes through
// MainThreadQueue::Post.
//
//   asio::ip::tcp::socket socket(engine::IoService::Context());
//
// The context is never destroyed, so a socket that outlives the worker still
// closes cleanly; its pending handlers are dropped unrun.
namespace asio {
class io_context;
}

namespace engine {

class IoService {
public:
    // The context, with its worker running.
    static asio::io_context& Context();
    // True on the worker thread (inside a completion handler).
    static bool IsIoThread();
    // Stops the worker and waits for it (from a completion handler: without
    // waiting; the engine's shutdown joins it); Context() starts a new one.
    // Tests may call it to check that nothing runs afterwards.
    static void Shutdown();
};

} // namespace engine
