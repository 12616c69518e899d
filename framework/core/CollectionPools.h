#pragma once
// Process-wide pools of collections, one per element type, for scratch lists,
// dictionaries and sets that would otherwise be allocated every frame. A taken
// collection is always empty: returning one empties it (keeping its capacity).
//
//   auto ids = vela::ListPool<int>::Get();
//   ids->push_back(7);
//   vela::ListPool<int>::Release(ids);
#include "engine/core/Errors.h"
#include "framework/core/ClassObjectPool.h"
#include "framework/core/SharedInstance.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vela::detail {

// One process-wide ClassObjectPool of collection C whose return callback empties it.
template <class C>
class CollectionPool {
public:
    static std::shared_ptr<C> Get() { return Pool().Get(); }
    static void Release(std::shared_ptr<C> collection) {
        if (!collection) throw engine::ArgumentNullException("a null collection was returned to its pool");
        Pool().Release(std::move(collection));
    }

private:
    static void Empty(std::shared_ptr<C>& collection) { collection->clear(); }
    static void* Make() { return new ClassObjectPool<C>({}, &Empty); }
    // Made at first use and kept for the whole process, in the framework
    // library: the shell and the game modules take from the same pool.
    static ClassObjectPool<C>& Pool() {
        static auto* const pool = static_cast<ClassObjectPool<C>*>(SharedInstance(typeid(ClassObjectPool<C>), &Make));
        return *pool;
    }
};

} // namespace vela::detail

namespace vela {

template <class T>
class ListPool : public detail::CollectionPool<std::vector<T>> {};

template <class K, class V>
class DictionaryPool : public detail::CollectionPool<std::unordered_map<K, V>> {};

template <class T>
class HashSetPool : public detail::CollectionPool<std::unordered_set<T>> {};

} // namespace vela
