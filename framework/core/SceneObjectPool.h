#pragma once
// SceneObjectPool: an ObjectPool of scene objects, for things shown and hidden
// often (list cells, effects). New objects come from an instantiation function
// given by the owner, which instantiates a template or clones a template
// object; an optional after-create callback prepares each new object.
//
//   vela::SceneObjectPool cells(engine::Func<std::shared_ptr<engine::GameObject>>(
//       [&] { return CloneCell(cellTemplate); }));
//   cells.Preload([&](std::shared_ptr<engine::GameObject>& go) { cells.Release(go); });
#include "engine/core/GameObject.h"
#include "framework/core/ObjectPool.h"

#include <memory>

namespace vela {

class SceneObjectPool : public ObjectPool<std::shared_ptr<engine::GameObject>> {
public:
    using Instantiator = engine::Func<std::shared_ptr<engine::GameObject>>;
    using ObjectCallback = engine::Action<std::shared_ptr<engine::GameObject>&>;

    explicit SceneObjectPool(Instantiator instantiate, ObjectCallback onGet = {}, ObjectCallback onRelease = {});
    SceneObjectPool(Instantiator instantiate, ObjectCallback onAfterCreate, ObjectCallback onGet,
                    ObjectCallback onRelease);

    // Makes one new object now and hands it to `onPreloaded`; it counts as
    // taken until the callback (or anyone) returns it with Release.
    void Preload(const ObjectCallback& onPreloaded);
};

} // namespace vela
