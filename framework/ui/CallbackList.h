#pragma once
// CallbackList: a list of callbacks that anyone may add to and remove from,
// but only its owner raises or empties, like an event field of a class.
//
//   class Door { public: vela::CallbackList<Door> onOpened; void Open() { onOpened.Raise(); } };
//   door.onOpened.Add(engine::Action<>::Bind<&Hud::OnDoor>(&hud));
//
// Raising walks a snapshot (engine::ListenerList): a callback may add or
// remove callbacks, and one removed during a raise is not called.
#include "engine/core/ListenerList.h"

#include <cstddef>

namespace vela {

template <class Owner, class... Args>
class CallbackList {
public:
    using Callback = engine::Action<Args...>;

    // A null callback is ignored.
    void Add(const Callback& callback) { m_List.Add(callback); }
    // Removes the first equal callback; false when none is listed.
    bool Remove(const Callback& callback) { return m_List.Remove(callback); }
    bool Contains(const Callback& callback) const { return m_List.Contains(callback); }
    std::size_t Count() const { return m_List.Count(); }
    bool Empty() const { return m_List.Empty(); }

private:
    friend Owner;
    void Raise(Args... args) const { m_List.Raise(args...); }
    void Clear() { m_List.Clear(); }

    engine::ListenerList<Args...> m_List;
};

} // namespace vela
