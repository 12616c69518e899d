#pragma once
// A list of callbacks that may be added to and removed from any thread while
// the main thread raises it. Every change builds a new list and installs it
// with a compare-and-swap, so two registrations made at the same moment are
// both kept; a raise walks the list that was current when it began.
//
//   vela::AtomicListenerList<> onUpdate;
//   onUpdate.Add(engine::Action<>::Bind<&Foo::Tick>(&foo));
//   onUpdate.Raise();
#include "engine/core/Delegate.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace vela {

template <class... Args>
class AtomicListenerList {
public:
    using Listener = engine::Action<Args...>;

    AtomicListenerList() = default;
    AtomicListenerList(const AtomicListenerList&) = delete;
    AtomicListenerList& operator=(const AtomicListenerList&) = delete;

    // Appends `listener` (also when an equal one is listed); a null listener is ignored.
    void Add(const Listener& listener) {
        if (!listener) return;
        Change([&](List& list) {
            list.push_back(listener);
            return true;
        });
    }

    // Removes the first entry equal to `listener`; false when there is none.
    bool Remove(const Listener& listener) {
        return Change([&](List& list) {
            auto it = std::find(list.begin(), list.end(), listener);
            if (it == list.end()) return false;
            list.erase(it);
            return true;
        });
    }

    void Clear() { m_List.store(nullptr); }

    bool Contains(const Listener& listener) const {
        auto list = m_List.load();
        return list && std::find(list->begin(), list->end(), listener) != list->end();
    }

    std::size_t Count() const {
        auto list = m_List.load();
        return list ? list->size() : 0;
    }

    // Calls the listeners in the order they were added. A listener removed by
    // an earlier one during this raise is skipped; one added waits for the next.
    void Raise(Args... args) const {
        const auto snapshot = m_List.load();
        if (!snapshot) return;
        for (const Listener& listener : *snapshot) {
            if (m_List.load() != snapshot && !Contains(listener)) continue;
            listener(args...);
        }
    }

private:
    using List = std::vector<Listener>;

    // Applies `edit` to a copy of the current list and installs the copy,
    // retrying when another thread installed a list in between.
    template <class Edit>
    bool Change(Edit&& edit) {
        std::shared_ptr<const List> current = m_List.load();
        for (;;) {
            auto next = current ? std::make_shared<List>(*current) : std::make_shared<List>();
            if (!edit(*next)) return false;
            std::shared_ptr<const List> desired = next->empty() ? nullptr : std::move(next);
            if (m_List.compare_exchange_weak(current, std::move(desired))) return true;
        }
    }

    std::atomic<std::shared_ptr<const List>> m_List;
};

} // namespace vela
