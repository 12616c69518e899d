#pragma once
// A one-shot result that a frame task waits for: the side that produces it (a
// file worker's after-work callback, a main-thread-queue callback, a button)
// holds a copy and sets it once; the task awaits its own copy and receives
// the value.
//
//   engine::Completion<int> saved;
//   engine::FileWorkers::Run([] { return WriteList(); }, [saved](int code) { saved.Set(code); });
//   if (int code = co_await saved; code != 0) ... the write failed ...
//
// Members: Set(args...) stores the value (made from args; none for
// Completion<void>), IsSet() tells whether it is stored, value() is the stored
// value, and `co_await completion` waits for it and yields value().
//
// Copies share one state: the copy a callback captures and the copy the task
// awaits are the same completion, and the state lives as long as the last
// copy. Only the first Set counts; a later one is ignored.
//
// Awaiting resumes the task in the first frame whose check finds the value
// set, and like every frame-task wait not before the next frame, also when the
// value was set before the task awaited it. A task that is stopped, or whose
// host is destroyed, while it waits simply ends; a later Set stores the value
// and resumes nobody.
//
// Main thread only: Set runs on the main thread (from a main-thread-queue
// callback, never on a worker; debug builds abort otherwise). A completion is its own awaiter, so
// `co_await done;` makes no temporary (see FrameTask.h on GCC 12).
#include "engine/core/FrameTask.h"
#include "engine/core/Thread.h"

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace engine {

template <class T = void>
class Completion {
public:
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    Completion() : m_state(std::make_shared<State>()) {}

    template <class... Args>
    void Set(Args&&... args) const {
        VELA_ASSERT_MAIN_THREAD("Completion::Set");
        if (!m_state->value) m_state->value.emplace(std::forward<Args>(args)...);
    }
    bool IsSet() const { return m_state->value.has_value(); }
    // The stored value; only once IsSet().
    Value& value() const { return *m_state->value; }

    bool await_ready() const noexcept { return false; }
    void await_suspend(FrameTask::Handle h) const {
        WaitUntil set{[state = m_state] { return state->value.has_value(); }};
        set.await_suspend(h);
    }
    Value& await_resume() const noexcept { return *m_state->value; }

private:
    struct State {
        std::optional<Value> value;
    };
    std::shared_ptr<State> m_state;
};

} // namespace engine
