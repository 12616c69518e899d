#pragma once
// A component lives on a GameObject and receives the lifecycle hooks, in this
// fixed order:
//   Awake      once, when added to an active object or when its object first
//              becomes active in the hierarchy
//   OnEnable   right after Awake, and each time it becomes enabled and active
//   Start      once, before its first Update (in the Start phase of the next frame)
//   Update, LateUpdate  every frame while enabled and active
//   OnDisable  when it stops being enabled and active (also before OnDestroy)
//   OnDestroy  once, when its destruction finishes (only if Awake ran)
// A hook that throws is logged as an exception; the frame goes on.
#include "engine/core/Object.h"

#include <memory>
#include <vector>

namespace engine {

class GameObject;
class Transform;

class Component : public Object {
public:
    ~Component() override;

    // The owning object; null after it has been released.
    std::shared_ptr<GameObject> gameObject() const { return m_gameObject.lock(); }
    const std::shared_ptr<Transform>& transform() const;

    template <class T> std::shared_ptr<T> GetComponent() const;
    template <class T> std::shared_ptr<T> GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::shared_ptr<T> GetComponentInParent() const;

    // A shared pointer to this component, typed.
    template <class T = Component>
    std::shared_ptr<T> SharedFrom() { return std::dynamic_pointer_cast<T>(shared_from_this()); }

    // True while the hooks Update/LateUpdate would run: object active, component enabled, Awake done.
    bool isActiveAndEnabled() const;
    virtual bool enabledForHooks() const { return true; }

protected:
    Component() : Object("") {}

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTransformParentChanged() {}
    virtual void OnTransformChildrenChanged() {}
    virtual void OnApplicationPause(bool paused) { (void)paused; }
    virtual void OnApplicationFocus(bool focused) { (void)focused; }
    virtual void OnApplicationQuit() {}

    void FinishDestroy() override;
    // Re-evaluates OnEnable/OnDisable after the enabled flag or activation changed.
    void RefreshEnabledState();

private:
    friend class GameObject;
    friend class Transform;
    friend class Engine;
    friend class Behaviour;
    friend class Application;

    std::weak_ptr<GameObject> m_gameObject;
    bool m_awoken = false;
    bool m_enabledNotified = false; // OnEnable ran and OnDisable not since
    bool m_started = false;
    bool m_startQueued = false;
    int m_updateIndex = -1; // slot in the engine's update list, -1 when absent
};

} // namespace engine

// GameObject defines the component lookups used by the templates above.
#include "engine/core/GameObject.h"
