#pragma once
// One queue of the canvas update (CanvasUpdateRegistry.h): the elements
// registered for a rebuild, in registration order, one per element key. Its
// storage is kept from update to update, so that registering and rebuilding
// the same few elements every frame (list cells scrolling into view)
// allocates nothing once the queue has grown.
#include "engine/ui/CanvasUpdateRegistry.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class CanvasElementQueue {
public:
    using Elements = std::vector<std::shared_ptr<ICanvasElement>>;

    bool Contains(const ICanvasElement& element) const { return m_keys.Contains(element.ElementKey()); }
    // Appends `element`; the caller has checked that its key is not queued.
    void Add(const std::shared_ptr<ICanvasElement>& element);
    template <class P>
    void RemoveIf(P remove) {
        auto it = std::remove_if(m_items.begin(), m_items.end(), remove);
        if (it == m_items.end()) return;
        m_items.erase(it, m_items.end());
        RekeyAll();
    }
    // Without a canvas update (no canvas enabled) a queue is never emptied:
    // the elements that `valid` rejects are dropped whenever it has doubled.
    template <class P>
    void PurgeIfLong(P valid) {
        if (m_items.size() < m_purgeAt) return;
        RemoveIf([&](const std::shared_ptr<ICanvasElement>& e) { return !valid(e); });
        m_purgeAt = std::max<std::size_t>(64, m_items.size() * 2);
    }

    // Walked by index: elements added during a walk are reached in it.
    Elements& items() { return m_items; }
    // Empties the queue into `finished`, an empty list whose storage the
    // queue takes over in exchange (both keep theirs for the next update).
    void TakeInto(Elements& finished);

private:
    void RekeyAll();

    // The queued keys: an open-addressing table whose slots count as
    // occupied only when stamped with the current stamp, so emptying it is
    // a new stamp and keeps the table.
    class KeySet {
    public:
        bool Contains(const void* key) const;
        void Insert(const void* key);
        void Clear();

    private:
        struct Slot {
            const void* key = nullptr;
            std::uint32_t stamp = 0;
        };
        // The slot holding `key`, or the free slot where it would go.
        std::size_t Find(const void* key) const;
        void Grow();

        std::vector<Slot> m_slots; // a power of two long, at most half occupied
        std::size_t m_count = 0;
        std::uint32_t m_stamp = 1;
    };

    Elements m_items;
    KeySet m_keys;
    std::size_t m_purgeAt = 64;
};

} // namespace engine
