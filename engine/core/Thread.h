#pragma once
// A thread the engine owns. It carries a name (what a debugger, `top -H` and
// ThreadSanitizer reports show) and it is joined, never detached: its owner
// tells the body to stop and calls Join, and a Thread destroyed while its body
// may still run waits for it there. Every engine thread is one of these, and
// the engine's shutdown (ThreadShutdown.h) stops them in a stated order.
//
//   engine::Thread net("vela-net", [inbox] { Run(*inbox); });
//   ... tell the body to stop ...
//   net.Join();
//
// IsMainThread() tells the frame loop's thread from every other one; the APIs
// documented as "main thread only" check it in debug builds
// (VELA_ASSERT_MAIN_THREAD).
//
// Lifetime: a Thread destroyed on its own thread (a body that drops its own
// handle) cannot wait for itself; its end is then joined by the engine's
// shutdown, after every facility has stopped.
//
// Memory ordering is std::thread's: what the starting thread wrote before the
// constructor is visible to the body, and what the body wrote is visible to
// the thread that Join returned on.
#include <functional>
#include <string>
#include <thread>

namespace engine {

class Thread {
public:
    // The most bytes of the name the system keeps; name() keeps all of it.
    static constexpr size_t kSystemNameLength = 15;

    // No thread.
    Thread() = default;
    // Starts `body` on a new thread named `name`.
    Thread(std::string name, std::function<void()> body);
    Thread(Thread&& other) noexcept;
    // Waits for the thread this one held, then takes the other's.
    Thread& operator=(Thread&& other) noexcept;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    ~Thread();

    // Returns once the body has returned; at once when no thread is held.
    // Throws InvalidOperationException on the thread itself.
    void Join();
    // True from the start until Join.
    bool joinable() const { return m_thread.joinable(); }
    // True when called on this thread.
    bool IsCurrent() const { return m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id(); }
    const std::string& name() const { return m_name; }

    // The name the system gives the calling thread.
    static std::string CurrentName();
    // Joins the threads whose handle was dropped on their own thread (see
    // Lifetime). The engine's shutdown calls it last.
    static void JoinRetired();

private:
    // Destroyed on its own thread: the handle goes to the shutdown to join.
    void Retire();

    std::string m_name;
    std::thread m_thread;
};

// True on the engine's main thread: the thread that loaded the engine (the
// process's first thread), which runs the frame loop. One compare, no lock.
bool IsMainThread();

namespace detail {
// Logs `what` as an assertion that failed off the main thread, then aborts.
[[noreturn]] void MainThreadAssertionFailed(const char* what);
} // namespace detail

} // namespace engine

// Debug builds: aborts with a clear line when the calling thread is not the
// main thread. `what` names the API ("Engine::Tick"). Nothing in release builds.
#ifndef NDEBUG
#define VELA_ASSERT_MAIN_THREAD(what) \
    (::engine::IsMainThread() ? static_cast<void>(0) : ::engine::detail::MainThreadAssertionFailed(what))
#else
#define VELA_ASSERT_MAIN_THREAD(what) static_cast<void>(0)
#endif
