#pragma once
// A scene object: a name, an active flag, a Transform (always the first
// component) for parent and children, and components. Created objects are
// roots of the scene, which owns them until they are destroyed or the scene
// changes (unless marked to survive scene changes).
#include "engine/core/Component.h"
#include "engine/core/detail/SnapshotBuffer.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Transform;

class GameObject final : public Object {
public:
    static std::shared_ptr<GameObject> Create(std::string name = "GameObject");
    ~GameObject() override;

    std::shared_ptr<GameObject> SharedFromThis() { return std::static_pointer_cast<GameObject>(shared_from_this()); }
    const std::shared_ptr<Transform>& transform() const { return m_transform; }

    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const { return m_activeInHierarchy; }
    // Hooks (Awake/OnEnable/OnDisable) run only when the effective state changes.
    void SetActive(bool active);

    // DontDestroyOnLoad: kept by SceneManager::LoadScene. Only roots are kept.
    bool survivesSceneChange() const { return m_survivesSceneChange; }
    void SetSurvivesSceneChange(bool survives) { m_survivesSceneChange = survives; }

    template <class T, class... A>
    std::shared_ptr<T> AddComponent(A&&... args) {
        auto c = std::make_shared<T>(std::forward<A>(args)...);
        AddComponentInstance(c);
        return c;
    }
    // Attaches a component made elsewhere (templates, clones). A Transform
    // subclass replaces the current transform and takes over its place in the
    // hierarchy.
    void AddComponentInstance(const std::shared_ptr<Component>& component);

    template <class T> std::shared_ptr<T> GetComponent() const {
        for (auto& c : m_components)
            if (auto t = std::dynamic_pointer_cast<T>(c); t && c->IsAlive()) return t;
        return nullptr;
    }
    template <class T> std::vector<std::shared_ptr<T>> GetComponents() const {
        std::vector<std::shared_ptr<T>> out;
        for (auto& c : m_components)
            if (auto t = std::dynamic_pointer_cast<T>(c); t && c->IsAlive()) out.push_back(t);
        return out;
    }
    // Depth first, this object first.
    template <class T> std::shared_ptr<T> GetComponentInChildren(bool includeInactive = false) const {
        for (auto& c : CollectComponentsInChildren(includeInactive))
            if (auto t = std::dynamic_pointer_cast<T>(c)) return t;
        return nullptr;
    }
    template <class T> std::vector<std::shared_ptr<T>> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<std::shared_ptr<T>> out;
        for (auto& c : CollectComponentsInChildren(includeInactive))
            if (auto t = std::dynamic_pointer_cast<T>(c)) out.push_back(t);
        return out;
    }
    // This object first, then up the parents.
    template <class T> std::shared_ptr<T> GetComponentInParent() const {
        for (auto& c : CollectComponentsInParents())
            if (auto t = std::dynamic_pointer_cast<T>(c)) return t;
        return nullptr;
    }
    const std::vector<std::shared_ptr<Component>>& components() const { return m_components; }

    // Detaches `object` from its parent at once, so that layouts, sibling
    // indices and child counts no longer see it, and destroys it (Destroy:
    // gone now, finished at the end of the frame). It does not become a scene
    // root on the way, so nothing below it wakes up. Null or destroyed: nothing.
    static void DetachAndDestroy(const std::shared_ptr<GameObject>& object);

    // An active, alive object by name, or by path from a root ("Root/Child").
    static std::shared_ptr<GameObject> Find(const std::string& nameOrPath);

protected:
    void FinishDestroy() override;

private:
    explicit GameObject(std::string name);
    friend class Transform;
    friend class Component;
    friend class Engine;
    friend class Object;

    std::vector<std::shared_ptr<Component>> CollectComponentsInChildren(bool includeInactive) const;
    std::vector<std::shared_ptr<Component>> CollectComponentsInParents() const;
    // Runs Awake/OnEnable or OnDisable over the subtree after an effective activation change.
    void UpdateActiveInHierarchy(bool parentActive);
    void ActivateComponent(Component& c);
    void MarkSubtreeDestroyed();

    std::shared_ptr<Transform> m_transform;
    std::vector<std::shared_ptr<Component>> m_components;
    // Copies of the component and child lists for walks that call hooks, kept
    // so that (de)activating an object (a list cell scrolled into view) and
    // notifying its components allocate nothing.
    detail::SnapshotBuffer<std::shared_ptr<Component>> m_componentWalk;
    detail::SnapshotBuffer<std::shared_ptr<Transform>> m_childWalk;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = true;
    bool m_finishing = false;
    bool m_survivesSceneChange = false;
};

template <class T> std::shared_ptr<T> Component::GetComponent() const {
    auto go = gameObject();
    return go ? go->template GetComponent<T>() : nullptr;
}
template <class T> std::shared_ptr<T> Component::GetComponentInChildren(bool includeInactive) const {
    auto go = gameObject();
    return go ? go->template GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T> std::shared_ptr<T> Component::GetComponentInParent() const {
    auto go = gameObject();
    return go ? go->template GetComponentInParent<T>() : nullptr;
}

} // namespace engine
