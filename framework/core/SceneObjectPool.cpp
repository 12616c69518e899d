#include "framework/core/SceneObjectPool.h"

#include <utility>

namespace vela {

SceneObjectPool::SceneObjectPool(Instantiator instantiate, ObjectCallback onGet, ObjectCallback onRelease)
    : ObjectPool(std::move(instantiate), std::move(onGet), std::move(onRelease)) {}

SceneObjectPool::SceneObjectPool(Instantiator instantiate, ObjectCallback onAfterCreate, ObjectCallback onGet,
                                 ObjectCallback onRelease)
    : ObjectPool(Instantiator([instantiate = std::move(instantiate), onAfterCreate = std::move(onAfterCreate)] {
                     auto go = instantiate();
                     if (onAfterCreate) onAfterCreate(go);
                     return go;
                 }),
                 std::move(onGet), std::move(onRelease)) {}

void SceneObjectPool::Preload(const ObjectCallback& onPreloaded) {
    auto go = Create();
    SetCountAll(countAll() + 1);
    if (onPreloaded) onPreloaded(go);
}

} // namespace vela
