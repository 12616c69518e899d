/*
 * Numbers objects from an atomic counter and destroys them in two steps: they read as gone at
 * once, then FinishDestroy runs, either from DestroyImmediate or after Destroy has queued them
 * with the engine. For a GameObject the mark is passed on to its subtree.
 */
#include "engine/core/Object.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<int64_t> g_nextInstanceId{1};
}

Object::Object(std::string name) : m_name(std::move(name)), m_instanceId(g_nextInstanceId++) {}

void Object::MarkForDestroy(Object& o) {
    if (auto* go = dynamic_cast<GameObject*>(&o)) go->MarkSubtreeDestroyed();
}

void Object::Destroy(const std::shared_ptr<Object>& object) {
    if (!object || object->m_destroyed || object->m_destroyFinished) return;
    object->m_destroyed = true;
    MarkForDestroy(*object);
    Engine::Instance().QueueDestroy(object);
}

void Object::DestroyImmediate(const std::shared_ptr<Object>& object) {
    if (!object || object->m_destroyFinished) return;
    object->m_destroyed = true;
    MarkForDestroy(*object);
    // Set before the hook runs, so a nested destroy of the same object returns early.
    object->m_destroyFinished = true;
    object->FinishDestroy();
}

} // namespace engine
