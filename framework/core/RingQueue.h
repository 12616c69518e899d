#pragma once
// RingQueue<T>: a first-in first-out queue in one growing ring buffer. Unlike
// std::deque it never allocates once it has reached its largest size, which
// is what a queue that cycles every frame needs.
#include <cstddef>
#include <utility>
#include <vector>

namespace vela {

template <class T>
class RingQueue {
public:
    bool empty() const { return m_Count == 0; }
    std::size_t size() const { return m_Count; }

    T& front() { return m_Slots[m_Head]; }
    // The element `i` places behind the front.
    T& operator[](std::size_t i) { return m_Slots[(m_Head + i) & (m_Slots.size() - 1)]; }

    void push_back(T value) {
        if (m_Count == m_Slots.size()) Grow();
        m_Slots[(m_Head + m_Count) & (m_Slots.size() - 1)] = std::move(value);
        ++m_Count;
    }

    void pop_front() {
        m_Slots[m_Head] = T{};
        m_Head = (m_Head + 1) & (m_Slots.size() - 1);
        --m_Count;
    }

    // Empties the queue and keeps its storage.
    void clear() {
        while (!empty()) pop_front();
        m_Head = 0;
    }

private:
    // Doubles the storage (a power of two, so positions wrap with a mask) and
    // lays the elements out from slot 0.
    void Grow() {
        std::vector<T> bigger(m_Slots.empty() ? 16 : m_Slots.size() * 2);
        for (std::size_t i = 0; i < m_Count; ++i) bigger[i] = std::move((*this)[i]);
        m_Slots = std::move(bigger);
        m_Head = 0;
    }

    std::vector<T> m_Slots;
    std::size_t m_Head = 0;
    std::size_t m_Count = 0;
};

} // namespace vela
