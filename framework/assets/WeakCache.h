#pragma once
// A key-value cache that does not keep its values alive: it holds weak
// references, and every `neatenCount` insertions sweeps out the entries whose
// values are gone. The asset manager caches sprites and textures in it, so a
// sprite stays cached exactly as long as something on screen uses it.
//
//   vela::WeakCache<std::string, Sprite> cache(100);
//   cache.Add("Icons/a", sprite);
//   if (auto s = cache.TryGet("Icons/a")) { ... }   // nullptr once the sprite is released
//
// Main thread only.
#include <memory>
#include <unordered_map>
#include <vector>

namespace vela {

template <class TKey, class TValue>
class WeakCache {
public:
    using ValuePtr = std::shared_ptr<TValue>;

    explicit WeakCache(int neatenCount) : m_NeatenCount(neatenCount) {}

    // Stores a weak reference under the key (replacing any entry) and counts
    // the insertion towards the next sweep.
    void Add(const TKey& key, const ValuePtr& value) {
        m_Dict[key] = value;
        ++m_CurCount;
        TryNeaten();
    }

    // The value while it lives, else nullptr. A dead entry stays until the next
    // sweep.
    ValuePtr TryGet(const TKey& key) {
        ValuePtr value;
        auto it = m_Dict.find(key);
        if (it != m_Dict.end()) value = it->second.lock();
        TryNeaten();
        return value;
    }

    bool Remove(const TKey& key) {
        if (m_Dict.erase(key) == 0) return false;
        --m_CurCount;
        return true;
    }

    void Clear() {
        m_Dict.clear();
        m_CurCount = 0;
    }

    // Sweeps the dead entries once enough insertions have accumulated.
    void TryNeaten() {
        if (m_CurCount < m_NeatenCount) return;
        m_CurCount = 0;
        for (const auto& [key, weak] : m_Dict) {
            if (weak.expired()) m_TempDeadKeys.push_back(key);
        }
        for (const TKey& key : m_TempDeadKeys) m_Dict.erase(key);
        m_TempDeadKeys.clear();
    }

    // Entries in the map, dead ones included.
    int Count() const { return static_cast<int>(m_Dict.size()); }
    bool ContainsKey(const TKey& key) const { return m_Dict.count(key) != 0; }
    int NeatenCount() const { return m_NeatenCount; }

private:
    std::unordered_map<TKey, std::weak_ptr<TValue>> m_Dict;
    int m_CurCount = 0; // insertions since the last sweep
    int m_NeatenCount;
    std::vector<TKey> m_TempDeadKeys; // reused by every sweep
};

} // namespace vela
