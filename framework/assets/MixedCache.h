#pragma once
// A cache whose most recently used values are held strongly (an LRUCache) and
// older ones only weakly (a WeakCache): a value that dropped out of the strong
// part but is still alive elsewhere is found again and promoted back. The
// asset manager caches sprite atlases in one.
//
//   vela::MixedCache<std::string, SpriteAtlas> atlases(10, 10);
//
// Main thread only.
#include "framework/assets/LRUCache.h"
#include "framework/assets/WeakCache.h"

#include <memory>

namespace vela {

template <class TKey, class TValue>
class MixedCache {
public:
    using ValuePtr = std::shared_ptr<TValue>;

    MixedCache(int lruLimitCount, int weakNeatenCount) : m_LRU(lruLimitCount), m_Weak(weakNeatenCount) {}

    void Add(const TKey& key, const ValuePtr& value) {
        m_LRU.Add(key, value);
        m_Weak.Add(key, value);
    }

    // The strong part first; a value still alive in the weak part goes back
    // into the strong part (which may evict another entry there).
    ValuePtr TryGet(const TKey& key) {
        if (ValuePtr value = m_LRU.TryGet(key)) return value;
        if (ValuePtr value = m_Weak.TryGet(key)) {
            m_LRU.Add(key, value);
            return value;
        }
        return nullptr;
    }

    void Clear() {
        m_LRU.Clear();
        m_Weak.Clear();
    }

    const LRUCache<TKey, TValue>& lru() const { return m_LRU; }
    const WeakCache<TKey, TValue>& weak() const { return m_Weak; }

private:
    LRUCache<TKey, TValue> m_LRU;
    WeakCache<TKey, TValue> m_Weak;
};

} // namespace vela
