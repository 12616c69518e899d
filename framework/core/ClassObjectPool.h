#pragma once
// ClassObjectPool<T>: an ObjectPool of shared T objects that makes new ones
// with T's parameterless constructor.
//
//   vela::ClassObjectPool<Packet> pool({}, engine::Action<std::shared_ptr<Packet>&>(
//       [](std::shared_ptr<Packet>& p) { p->Clear(); }));
//   auto packet = pool.Get();
//   pool.Release(packet);
#include "framework/core/ObjectPool.h"

#include <memory>

namespace vela {

template <class T>
class ClassObjectPool : public ObjectPool<std::shared_ptr<T>> {
public:
    using ElementCallback = typename ObjectPool<std::shared_ptr<T>>::ElementCallback;

    explicit ClassObjectPool(ElementCallback onGet = {}, ElementCallback onRelease = {})
        : ObjectPool<std::shared_ptr<T>>(&MakeNew, std::move(onGet), std::move(onRelease)) {}

private:
    static std::shared_ptr<T> MakeNew() { return std::make_shared<T>(); }
};

} // namespace vela
