#pragma once
// Small helpers on scene objects and components that the framework uses
// everywhere: activation without redundant notifications, and "the component
// of this type, added if missing".
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"

#include <memory>

namespace vela {

class SceneObjectExtension {
public:
    // Sets the object's own active flag only when it differs from `active`, so
    // nothing is notified when nothing changes.
    static void SetActiveOnlyWhenChange(engine::GameObject& go, bool active) {
        if (go.activeSelf() != active) go.SetActive(active);
    }

    // The object's live component of type T, or a newly added one.
    template <class T>
    static std::shared_ptr<T> GetOrAddComponent(engine::GameObject& go) {
        if (auto existing = go.GetComponent<T>()) return existing;
        return go.AddComponent<T>();
    }
};

class ComponentExtension {
public:
    // GetOrAddComponent on the scene object that holds `component`.
    template <class T>
    static std::shared_ptr<T> GetOrAddComponent(const engine::Component& component) {
        auto go = component.gameObject();
        if (!go) throw engine::InvalidOperationException("the component is no longer on a scene object");
        return SceneObjectExtension::GetOrAddComponent<T>(*go);
    }
};

} // namespace vela
