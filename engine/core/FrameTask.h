#pragma once
// Frame tasks: C++20 coroutines that the frame loop resumes once per frame.
// A Behaviour hosts them (Behaviour::StartFrameTask); they stop when the host
// is destroyed.
//
//   engine::FrameTask Blink() {
//       co_await engine::WaitForSeconds{0.5};
//       co_await Child();          // runs Child now; resumes here in the frame it ends
//   }
//
// Awaitables (each wait lasts at least until the next frame's resume phase,
// which runs after Update):
//   NextFrame{}                 resumes in the next frame.
//   WaitForSeconds{s}           resumes when the scaled clock has moved s seconds
//                               (never while timeScale is 0).
//   WaitForSecondsRealtime{s}   the same on the unscaled clock (ignores pause and scale).
//   WaitUntil{pred}             resumes in the first frame whose check finds pred() true.
//   a Completion<T>             (Completion.h) resumes in the first frame whose check
//                               finds it set, and yields its value.
//   a FrameTask                 runs the child at once until its first wait; the
//                               parent continues in the frame the child ends and
//                               receives the child's exception, if any.
// An exception that leaves a task ends it (and, uncaught, its awaiting parents)
// and is written to the platform log; other tasks go on.
//
// With GCC 12, a temporary with a destructor inside a co_await expression (a
// braced WaitUntil whose lambda captures a shared_ptr or a string, a
// std::function argument made from such a lambda) is destroyed twice: name it
// first (`engine::WaitUntil done{...}; co_await done;`). A Completion is
// awaited by name and so needs nothing of the kind.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace engine {

class Behaviour;
class FrameTask;

namespace detail {

// The shared state of one hosted task chain (a root task and the children it awaits).
struct FrameTaskState {
    std::coroutine_handle<> root;          // owned: destroyed when the task ends or stops
    std::coroutine_handle<> resumePoint;   // the innermost suspended coroutine
    std::function<bool()> ready;           // when set, checked once per frame
    int64_t suspendFrame = 0;
    bool done = false;
    bool running = false;
    bool stopRequested = false;
    Behaviour* host = nullptr;

    void Suspend(std::coroutine_handle<> at, std::function<bool()> readyWhen);
    void Destroy();
};

} // namespace detail

// A running task as seen from outside. Empty handles are never running.
class FrameTaskHandle {
public:
    FrameTaskHandle() = default;
    explicit FrameTaskHandle(std::weak_ptr<detail::FrameTaskState> s) : m_state(std::move(s)) {}
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }
    bool operator==(const FrameTaskHandle& o) const { return !m_state.owner_before(o.m_state) && !o.m_state.owner_before(m_state); }

private:
    friend class Behaviour;
    std::weak_ptr<detail::FrameTaskState> m_state;
};

class FrameTask {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        detail::FrameTaskState* state = nullptr;
        std::coroutine_handle<> continuation;
        std::exception_ptr exception;

        FrameTask get_return_object() { return FrameTask(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { exception = std::current_exception(); }
    };

    FrameTask() = default;
    FrameTask(FrameTask&& o) noexcept : m_handle(o.m_handle) { o.m_handle = {}; }
    FrameTask& operator=(FrameTask&& o) noexcept;
    FrameTask(const FrameTask&) = delete;
    FrameTask& operator=(const FrameTask&) = delete;
    ~FrameTask();

    bool valid() const { return static_cast<bool>(m_handle); }

    // Awaiting a task as a child.
    bool await_ready() const noexcept { return !m_handle || m_handle.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume();

private:
    friend class Behaviour;
    explicit FrameTask(Handle h) : m_handle(h) {}
    Handle Release() { Handle h = m_handle; m_handle = {}; return h; }
    Handle m_handle;
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(FrameTask::Handle h) const;
    void await_resume() const noexcept {}
};

struct WaitForSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(FrameTask::Handle h) const;
    void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(FrameTask::Handle h) const;
    void await_resume() const noexcept {}
};

struct WaitUntil {
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(FrameTask::Handle h) const;
    void await_resume() const noexcept {}
};

} // namespace engine
