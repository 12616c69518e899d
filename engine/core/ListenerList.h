#pragma once
// An ordered list of delegates. Remove drops the first equal entry; Raise calls
// a snapshot, so a listener that adds or removes listeners does not change the
// raise in progress (a removed listener that is still in the snapshot is
// skipped, an added one waits for the next raise). The snapshot's storage is
// kept for the next raise, so raising a list every frame allocates nothing; a
// raise from inside a raise of the same list takes a snapshot of its own.
#include "engine/core/Delegate.h"
#include "engine/core/detail/SnapshotBuffer.h"

#include <algorithm>
#include <vector>

namespace engine {

template <class... Args>
class ListenerList {
public:
    using Listener = Action<Args...>;

    void Add(const Listener& listener) {
        if (listener) m_entries.push_back({listener, ++m_serial});
    }

    // Removes the first entry equal to `listener`; returns whether one was found.
    bool Remove(const Listener& listener) {
        auto it = std::find_if(m_entries.begin(), m_entries.end(),
                               [&](const Entry& e) { return e.listener == listener; });
        if (it == m_entries.end()) return false;
        m_entries.erase(it);
        return true;
    }

    bool Contains(const Listener& listener) const {
        return std::any_of(m_entries.begin(), m_entries.end(),
                           [&](const Entry& e) { return e.listener == listener; });
    }

    void Clear() { m_entries.clear(); }
    std::size_t Count() const { return m_entries.size(); }
    bool Empty() const { return m_entries.empty(); }

    void Raise(Args... args) const {
        auto snapshot = m_raiseWalk.Take(m_entries);
        RaiseOver(snapshot.items(), args...);
    }

    void operator()(Args... args) const { Raise(args...); }

private:
    struct Entry {
        Listener listener;
        unsigned long long serial;
    };

    void RaiseOver(const std::vector<Entry>& snapshot, Args... args) const {
        for (const Entry& e : snapshot) {
            if (!StillListed(e.serial)) continue;
            e.listener(args...);
        }
    }

    bool StillListed(unsigned long long serial) const {
        return std::any_of(m_entries.begin(), m_entries.end(),
                           [&](const Entry& e) { return e.serial == serial; });
    }

    std::vector<Entry> m_entries;
    unsigned long long m_serial = 0;
    mutable detail::SnapshotBuffer<Entry> m_raiseWalk; // a copied list starts with its own
};

} // namespace engine
