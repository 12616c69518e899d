#pragma once
// The event of a control (a click, a value change). It keeps two kinds of
// listeners apart:
//   saved listeners, which come with the object's template (a target object,
//     the name of what is called on it and an optional fixed argument, plus
//     the call itself; PersistentMethods.h resolves names to calls), and
//   run-time listeners, which code adds and removes.
// Invoke calls the saved listeners whose target is alive, then the run-time
// ones, over a snapshot (a listener may add or remove listeners; one added
// waits for the next invoke). RemoveAllListeners removes only the run-time
// listeners, so an object keeps what its template wired up.
//
//   button->onClick().AddListener(engine::Action<>([&] { ... }));
#include "engine/core/Delegate.h"
#include "engine/core/ListenerList.h"
#include "engine/core/Object.h"

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace engine {

// A fixed argument saved with a listener; none (monostate) when the listener
// takes the event's own argument, or nothing.
using PersistentArgument = std::variant<std::monostate, bool, int, float, std::string>;

template <class... Args>
class UIEvent {
public:
    using Listener = Action<Args...>;

    struct PersistentCall {
        std::weak_ptr<Object> target;
        std::string methodName;
        Listener call;
        PersistentArgument argument;
    };

    void AddListener(const Listener& listener) { m_runtime.Add(listener); }
    // Removes the first run-time listener equal to `listener`.
    bool RemoveListener(const Listener& listener) { return m_runtime.Remove(listener); }
    void RemoveAllListeners() { m_runtime.Clear(); }
    int runtimeListenerCount() const { return static_cast<int>(m_runtime.Count()); }

    void AddPersistentListener(const std::shared_ptr<Object>& target, std::string methodName, Listener call,
                               PersistentArgument argument = {}) {
        m_persistent.push_back({target, std::move(methodName), std::move(call), std::move(argument)});
    }
    void RemovePersistentListener(int index) {
        if (index >= 0 && index < GetPersistentEventCount()) m_persistent.erase(m_persistent.begin() + index);
    }
    int GetPersistentEventCount() const { return static_cast<int>(m_persistent.size()); }
    std::shared_ptr<Object> GetPersistentTarget(int index) const { return m_persistent.at(index).target.lock(); }
    const std::string& GetPersistentMethodName(int index) const { return m_persistent.at(index).methodName; }
    const std::vector<PersistentCall>& persistentCalls() const { return m_persistent; }

    void Invoke(Args... args) {
        auto saved = m_persistent;
        for (auto& p : saved) {
            auto target = p.target.lock();
            if (target && target->IsAlive() && p.call) p.call(args...);
        }
        m_runtime.Raise(args...);
    }

private:
    std::vector<PersistentCall> m_persistent;
    ListenerList<Args...> m_runtime;
};

} // namespace engine
