#pragma once
// ObjectPool<T>: recycles elements so that steady play does not allocate. Get
// takes the element returned last, or makes a new one with the creation
// callback; Release puts an element back. Optional callbacks run on every take
// and every return. Elements are never destroyed by the pool and it never
// shrinks. Main thread only; returns are not checked (give each taken element
// back once, to the pool it came from).
//
//   vela::ObjectPool<Bullet*> pool(engine::Func<Bullet*>([] { return new Bullet(); }),
//                                  {}, engine::Action<Bullet*&>([](Bullet*& b) { b->Hide(); }));
//   Bullet* b = pool.Get();
//   pool.Release(b);
#include "engine/core/Delegate.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace vela {

template <class T>
class ObjectPool {
public:
    using CreateCallback = engine::Func<T>;
    using ElementCallback = engine::Action<T&>;

    explicit ObjectPool(CreateCallback onCreate, ElementCallback onGet = {}, ElementCallback onRelease = {})
        : m_OnCreate(std::move(onCreate)), m_OnGet(std::move(onGet)), m_OnRelease(std::move(onRelease)) {}
    virtual ~ObjectPool() = default;
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    T Get() {
        T element = Take();
        if (m_OnGet) m_OnGet(element);
        return element;
    }

    void Release(T element) {
        if (m_OnRelease) m_OnRelease(element);
        m_Stack.push_back(std::move(element));
    }

    // Elements ever made by the pool.
    int32_t countAll() const { return m_CountAll; }
    // Elements waiting in the pool.
    int32_t countInactive() const { return static_cast<int32_t>(m_Stack.size()); }
    // Elements taken and not returned.
    int32_t countActive() const { return m_CountAll - countInactive(); }

protected:
    void SetCountAll(int32_t count) { m_CountAll = count; }
    // Makes a new element with the creation callback (no take callback).
    T Create() { return m_OnCreate(); }

private:
    T Take() {
        if (!m_Stack.empty()) {
            T element = std::move(m_Stack.back());
            m_Stack.pop_back();
            return element;
        }
        T element = Create();
        ++m_CountAll;
        return element;
    }

    std::vector<T> m_Stack; // last returned on top
    CreateCallback m_OnCreate;
    ElementCallback m_OnGet;
    ElementCallback m_OnRelease;
    int32_t m_CountAll = 0;
};

} // namespace vela
