#include "engine/core/FrameTask.h"

#include "engine/core/Debug.h"
#include "engine/core/Thread.h"
#include "engine/core/Time.h"

namespace engine {

namespace detail {

void FrameTaskState::Suspend(std::coroutine_handle<> at, std::function<bool()> readyWhen) {
    // Every wait of a task is reached from a resume: a task resumed anywhere
    // but in the frame loop shows here.
    VELA_ASSERT_MAIN_THREAD("a frame task's resume");
    resumePoint = at;
    ready = std::move(readyWhen);
    suspendFrame = Time::frameCount();
}

void FrameTaskState::Destroy() {
    done = true;
    ready = nullptr;
    resumePoint = {};
    if (root) {
        auto r = root;
        // Cleared before the frames are destroyed, so a destructor in them that calls Destroy
        // again finds no root to destroy twice.
        root = {};
        r.destroy(); // destroys awaited children with the frames that hold them
    }
}

} // namespace detail

namespace {

detail::FrameTaskState* StateOf(FrameTask::Handle h) {
    auto* s = h.promise().state;
    if (!s) Debug::LogError("a frame task waited without a host; start it with Behaviour::StartFrameTask");
    return s;
}

} // namespace

bool FrameTaskHandle::IsRunning() const {
    auto s = m_state.lock();
    return s && !s->done;
}

std::coroutine_handle<> FrameTask::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& p = h.promise();
    // An exception stays in the child's promise here; await_resume rethrows it in the parent.
    if (p.continuation) return p.continuation; // the parent goes on in this frame
    if (p.state) {
        p.state->done = true;
        p.state->ready = nullptr;
    }
    if (p.exception) {
        // Logged as an error, so that the crash reporter, which listens for
        // the log's errors, sees the failure.
        try {
            std::rethrow_exception(p.exception);
        } catch (const std::exception& e) {
            Debug::LogError(std::string("frame task ended by an exception: ") + e.what());
        } catch (...) {
            Debug::LogError("frame task ended by an unknown exception");
        }
    }
    return std::noop_coroutine();
}

FrameTask& FrameTask::operator=(FrameTask&& o) noexcept {
    if (this != &o) {
        if (m_handle) m_handle.destroy();
        m_handle = o.m_handle;
        o.m_handle = {};
    }
    return *this;
}

FrameTask::~FrameTask() {
    if (m_handle) m_handle.destroy();
}

std::coroutine_handle<> FrameTask::await_suspend(Handle parent) noexcept {
    auto& p = m_handle.promise();
    // Set before the child starts, because its first wait looks up the state through its own
    // promise.
    p.state = parent.promise().state;
    p.continuation = parent;
    return m_handle;
}

void FrameTask::await_resume() {
    if (m_handle && m_handle.promise().exception) {
        auto e = m_handle.promise().exception;
        m_handle.promise().exception = nullptr;
        std::rethrow_exception(e);
    }
}

void NextFrame::await_suspend(FrameTask::Handle h) const {
    if (auto* s = StateOf(h)) s->Suspend(h, [] { return true; });
}

void WaitForSeconds::await_suspend(FrameTask::Handle h) const {
    // The deadline is fixed when the wait begins: at time 10.0 with 0.5 seconds, the first check
    // at or after 10.5 succeeds. Zero or negative seconds pass the first check.
    double until = Time::time() + seconds;
    if (auto* s = StateOf(h)) s->Suspend(h, [until] { return Time::time() >= until; });
}

void WaitForSecondsRealtime::await_suspend(FrameTask::Handle h) const {
    double until = Time::unscaledTime() + seconds;
    if (auto* s = StateOf(h)) s->Suspend(h, [until] { return Time::unscaledTime() >= until; });
}

void WaitUntil::await_suspend(FrameTask::Handle h) const {
    // Calling an empty std::function would throw, so a missing predicate counts as ready.
    if (auto* s = StateOf(h)) s->Suspend(h, predicate ? predicate : std::function<bool()>([] { return true; }));
}

} // namespace engine
