#include "engine/ui/CanvasElementQueue.h"

namespace engine {

void CanvasElementQueue::Add(const std::shared_ptr<ICanvasElement>& element) {
    m_items.push_back(element);
    m_keys.Insert(element->ElementKey());
}

void CanvasElementQueue::RekeyAll() {
    m_keys.Clear();
    for (auto& e : m_items) m_keys.Insert(e->ElementKey());
}

void CanvasElementQueue::TakeInto(Elements& finished) {
    finished.clear();
    finished.swap(m_items);
    m_keys.Clear();
}

bool CanvasElementQueue::KeySet::Contains(const void* key) const {
    if (m_count == 0) return false;
    return m_slots[Find(key)].stamp == m_stamp;
}

void CanvasElementQueue::KeySet::Insert(const void* key) {
    if ((m_count + 1) * 2 > m_slots.size()) Grow();
    Slot& slot = m_slots[Find(key)];
    if (slot.stamp == m_stamp) return;
    slot = {key, m_stamp};
    ++m_count;
}

void CanvasElementQueue::KeySet::Clear() {
    m_count = 0;
    if (++m_stamp != 0) return;
    // The stamp wrapped: old stamps could read as current again.
    for (auto& slot : m_slots) slot.stamp = 0;
    m_stamp = 1;
}

std::size_t CanvasElementQueue::KeySet::Find(const void* key) const {
    // Keys are addresses: their low bits are alignment, so they are mixed
    // (Fibonacci hashing) before masking.
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(key) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    while (m_slots[i].stamp == m_stamp && m_slots[i].key != key) i = (i + 1) & mask;
    return i;
}

void CanvasElementQueue::KeySet::Grow() {
    std::vector<Slot> old(std::max<std::size_t>(16, m_slots.size() * 2));
    old.swap(m_slots);
    const std::uint32_t stamp = m_stamp;
    m_count = 0;
    m_stamp = 1; // the new slots are all stamped 0: free
    for (const Slot& slot : old)
        if (slot.stamp == stamp) Insert(slot.key);
}

} // namespace engine
