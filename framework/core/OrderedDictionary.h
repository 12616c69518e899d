#pragma once
// A hash map that iterates in insertion order. Replacing the value of a key
// keeps its place; removing a key closes the gap.
//
//   OrderedDictionary<std::string, int> d;
//   d.Add("b", 1); d.Add("a", 2);   // iterates b, a
//   if (int* v = d.Find("a")) ...
#include "engine/core/Errors.h"

#include <cstddef>
#include <functional>
#include <list>
#include <unordered_map>
#include <utility>

namespace vela {

template <class K, class V, class Hash = std::hash<K>>
class OrderedDictionary {
public:
    using value_type = std::pair<const K, V>;
    using iterator = typename std::list<value_type>::iterator;
    using const_iterator = typename std::list<value_type>::const_iterator;

    OrderedDictionary() = default;
    OrderedDictionary(const OrderedDictionary& other) { for (const auto& e : other) Add(e.first, e.second); }
    OrderedDictionary& operator=(const OrderedDictionary& other) {
        if (this != &other) {
            OrderedDictionary copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    // Moving a std::list keeps its nodes, so the index stays valid.
    OrderedDictionary(OrderedDictionary&&) noexcept = default;
    OrderedDictionary& operator=(OrderedDictionary&&) noexcept = default;

    // Throws engine::DuplicateKeyException when the key is present.
    void Add(const K& key, V value) {
        if (!TryAdd(key, std::move(value))) throw engine::DuplicateKeyException("an item with the same key has already been added");
    }
    // Adds at the end unless the key is present; returns whether it added.
    bool TryAdd(const K& key, V value) {
        if (m_index.count(key)) return false;
        m_entries.emplace_back(key, std::move(value));
        m_index.emplace(key, std::prev(m_entries.end()));
        return true;
    }
    // Replaces the value in place, or adds at the end.
    void Set(const K& key, V value) {
        if (V* v = Find(key)) *v = std::move(value);
        else TryAdd(key, std::move(value));
    }
    bool Remove(const K& key) {
        auto it = m_index.find(key);
        if (it == m_index.end()) return false;
        m_entries.erase(it->second);
        m_index.erase(it);
        return true;
    }
    void Clear() {
        m_index.clear();
        m_entries.clear();
    }

    bool ContainsKey(const K& key) const { return m_index.count(key) != 0; }
    V* Find(const K& key) {
        auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : &it->second->second;
    }
    const V* Find(const K& key) const {
        auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : &it->second->second;
    }
    // Throws engine::KeyNotFoundException when the key is absent.
    V& At(const K& key) {
        if (V* v = Find(key)) return *v;
        throw engine::KeyNotFoundException("the given key was not present in the dictionary");
    }
    const V& At(const K& key) const { return const_cast<OrderedDictionary*>(this)->At(key); }

    size_t Count() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }

    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }

private:
    std::list<value_type> m_entries;
    std::unordered_map<K, iterator, Hash> m_index;
};

} // namespace vela
