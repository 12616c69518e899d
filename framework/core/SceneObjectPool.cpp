/*
 * Turns a template path, a template object or a custom function into the single creation callback
 * that the base pool calls when it has nothing to reuse. The path and template constructors wrap
 * their source and delegate to the instantiator ones, which alone construct ObjectPool. An
 * after-create callback is folded into creation, so it runs once per new object, ahead of the take
 * callback, and not on reuse.
 */
#include "framework/core/SceneObjectPool.h"

#include "engine/assets/ObjectTemplates.h"
#include "engine/core/Errors.h"
#include "framework/assets/Assets.h"

#include <utility>

namespace vela {

SceneObjectPool::Instantiator SceneObjectPool::FromTemplate(const std::string& templatePath) {
    // The path is copied because the callback outlives the argument; it is resolved at each
    // creation, not when the pool is built.
    return Instantiator([templatePath] { return Assets::InstSceneObject(templatePath); });
}

SceneObjectPool::Instantiator SceneObjectPool::CloneOf(std::shared_ptr<engine::GameObject> templateGo) {
    if (!templateGo) throw engine::ArgumentNullException("a scene-object pool was given no template object");
    return Instantiator([templateGo = std::move(templateGo)] { return engine::Instantiate(templateGo); });
}

SceneObjectPool::SceneObjectPool(const std::string& templatePath, ObjectCallback onGet, ObjectCallback onRelease)
    : SceneObjectPool(FromTemplate(templatePath), std::move(onGet), std::move(onRelease)) {}

SceneObjectPool::SceneObjectPool(const std::string& templatePath, ObjectCallback onAfterCreate, ObjectCallback onGet,
                                 ObjectCallback onRelease)
    : SceneObjectPool(FromTemplate(templatePath), std::move(onAfterCreate), std::move(onGet), std::move(onRelease)) {}

SceneObjectPool::SceneObjectPool(std::shared_ptr<engine::GameObject> templateGo, ObjectCallback onGet,
                                 ObjectCallback onRelease)
    : SceneObjectPool(CloneOf(std::move(templateGo)), std::move(onGet), std::move(onRelease)) {}

SceneObjectPool::SceneObjectPool(std::shared_ptr<engine::GameObject> templateGo, ObjectCallback onAfterCreate,
                                 ObjectCallback onGet, ObjectCallback onRelease)
    : SceneObjectPool(CloneOf(std::move(templateGo)), std::move(onAfterCreate), std::move(onGet), std::move(onRelease)) {}

SceneObjectPool::SceneObjectPool(Instantiator instantiate, ObjectCallback onGet, ObjectCallback onRelease)
    : ObjectPool(std::move(instantiate), std::move(onGet), std::move(onRelease)) {}

SceneObjectPool::SceneObjectPool(Instantiator instantiate, ObjectCallback onAfterCreate, ObjectCallback onGet,
                                 ObjectCallback onRelease)
    : ObjectPool(Instantiator([instantiate = std::move(instantiate), onAfterCreate = std::move(onAfterCreate)] {
                     auto go = instantiate();
                     // The callback gets the pointer by reference, so whatever it leaves in go is
                     // what the pool hands out.
                     if (onAfterCreate) onAfterCreate(go);
                     return go;
                 }),
                 std::move(onGet), std::move(onRelease)) {}

void SceneObjectPool::Preload(const ObjectCallback& onPreloaded) {
    auto go = Create();
    // Create leaves the count alone, so it is raised here, before onPreloaded may release the
    // object. On a new pool that release gives countAll 1, countInactive 1 and countActive 0;
    // uncounted, countActive would be -1.
    SetCountAll(countAll() + 1);
    if (onPreloaded) onPreloaded(go);
}

} // namespace vela
