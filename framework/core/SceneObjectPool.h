#pragma once
// SceneObjectPool: an ObjectPool of scene objects, for things shown and hidden
// often (list cells, effects). New objects are instances of an object template
// (by its path, through the asset facade), clones of a template object, or
// whatever an instantiation function makes; an optional after-create callback
// prepares each new object.
//
//   vela::SceneObjectPool cells("Prefabs/Cell.prefab");
//   vela::SceneObjectPool sparks(sparkTemplateGo, onAfterCreate, onGet, onRelease);
//   cells.Preload([&](std::shared_ptr<engine::GameObject>& go) { cells.Release(go); });
#include "engine/core/GameObject.h"
#include "framework/core/ObjectPool.h"

#include <memory>
#include <string>

namespace vela {

class SceneObjectPool : public ObjectPool<std::shared_ptr<engine::GameObject>> {
public:
    using Instantiator = engine::Func<std::shared_ptr<engine::GameObject>>;
    using ObjectCallback = engine::Action<std::shared_ptr<engine::GameObject>&>;

    // Instances of the object template at `templatePath` (Assets::InstSceneObject).
    explicit SceneObjectPool(const std::string& templatePath, ObjectCallback onGet = {}, ObjectCallback onRelease = {});
    SceneObjectPool(const std::string& templatePath, ObjectCallback onAfterCreate, ObjectCallback onGet,
                    ObjectCallback onRelease);
    // Clones of `templateGo` and everything under it.
    explicit SceneObjectPool(std::shared_ptr<engine::GameObject> templateGo, ObjectCallback onGet = {},
                             ObjectCallback onRelease = {});
    SceneObjectPool(std::shared_ptr<engine::GameObject> templateGo, ObjectCallback onAfterCreate, ObjectCallback onGet,
                    ObjectCallback onRelease);

    explicit SceneObjectPool(Instantiator instantiate, ObjectCallback onGet = {}, ObjectCallback onRelease = {});
    SceneObjectPool(Instantiator instantiate, ObjectCallback onAfterCreate, ObjectCallback onGet,
                    ObjectCallback onRelease);

    // Makes one new object now and hands it to `onPreloaded`; it counts as
    // taken until the callback (or anyone) returns it with Release.
    void Preload(const ObjectCallback& onPreloaded);

private:
    static Instantiator FromTemplate(const std::string& templatePath);
    static Instantiator CloneOf(std::shared_ptr<engine::GameObject> templateGo);
};

} // namespace vela
