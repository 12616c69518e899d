#pragma once
// A key-value cache that holds strong references to at most `LimitCount()`
// entries and evicts the least recently used one, telling an optional
// callback. The asset-bundle manager keeps its loaded bundles in one.
//
//   vela::LRUCache<std::string, Bundle> cache(2, [](const std::string& k, const std::shared_ptr<Bundle>& b) {
//       b->Unload(false);
//   });
//   cache.Add("a", a); cache.Add("b", b); cache.Add("c", c);   // evicts "a", calls back with it
//
// Eviction is lazy by design: one insertion evicts at most one entry, and
// lowering the limit evicts nothing until later insertions. Main thread only.
#include "engine/core/Delegate.h"
#include "engine/core/Errors.h"

#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vela {

template <class TKey, class TValue>
class LRUCache {
public:
    using ValuePtr = std::shared_ptr<TValue>;
    using WeedOutCallback = engine::Action<const TKey&, const ValuePtr&>;

    explicit LRUCache(int limitCount, WeedOutCallback onWeedOut = {})
        : m_LimitCount(limitCount), m_OnWeedOut(std::move(onWeedOut)) {}

    int LimitCount() const { return m_LimitCount; }
    int Count() const { return static_cast<int>(m_Dict.size()); }

    // Sets the limit; entries above a lowered limit stay until later insertions.
    void AdjustLimit(int limitCount) { m_LimitCount = limitCount; }

    // The value, marked most recently used; nullptr when the key is absent.
    ValuePtr TryGet(const TKey& key) {
        auto it = m_Dict.find(key);
        if (it == m_Dict.end()) return nullptr;
        MoveToFront(it->second);
        return it->second.value;
    }

    // A copy of every pair, for iterating while the cache changes.
    std::unordered_map<TKey, ValuePtr> GetDictCopy() const {
        std::unordered_map<TKey, ValuePtr> copy;
        copy.reserve(m_Dict.size());
        for (const auto& [key, entry] : m_Dict) copy.emplace(key, entry.value);
        return copy;
    }

    // The keys, most recently used first.
    std::vector<TKey> GetKeyListCopy() const { return {m_KeyList.begin(), m_KeyList.end()}; }

    // A present key keeps its value and becomes most recently used. A new entry
    // may push the count over the limit, which evicts the least recently used
    // entry (through Remove, so the callback sees it). Values must be set: an
    // empty pointer would read as a miss.
    void Add(const TKey& key, const ValuePtr& value) {
        if (!value) throw engine::ArgumentNullException("LRUCache.Add: value is null");
        auto it = m_Dict.find(key);
        if (it != m_Dict.end()) {
            MoveToFront(it->second);
            return;
        }
        m_KeyList.push_front(key);
        m_Dict.emplace(key, Entry{value, m_KeyList.begin()});
        if (Count() > m_LimitCount) Remove(m_KeyList.back());
    }

    bool ContainsKey(const TKey& key) const { return m_Dict.count(key) != 0; }

    // Removes the entry and tells the callback. The entry is gone before the
    // callback runs, so the callback may use the cache.
    bool Remove(const TKey& key) {
        auto it = m_Dict.find(key);
        if (it == m_Dict.end()) return false;
        TKey removedKey = it->first;
        ValuePtr removedValue = std::move(it->second.value);
        m_KeyList.erase(it->second.position);
        m_Dict.erase(it);
        if (m_OnWeedOut) m_OnWeedOut(removedKey, removedValue);
        return true;
    }

    // Drops every entry without calling the callback.
    void Clear() {
        m_Dict.clear();
        m_KeyList.clear();
    }

    // Marks the key most recently used, if present.
    void Use(const TKey& key) {
        auto it = m_Dict.find(key);
        if (it != m_Dict.end()) MoveToFront(it->second);
    }

private:
    // Each entry remembers its place in the recency list, so that use,
    // eviction and removal need no search.
    struct Entry {
        ValuePtr value;
        typename std::list<TKey>::iterator position;
    };

    void MoveToFront(Entry& entry) { m_KeyList.splice(m_KeyList.begin(), m_KeyList, entry.position); }

    std::list<TKey> m_KeyList; // most recently used first
    std::unordered_map<TKey, Entry> m_Dict;
    int m_LimitCount;
    WeedOutCallback m_OnWeedOut;
};

} // namespace vela
