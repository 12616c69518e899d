/*
 * Builds scene objects, switches them on and off, tears them down and searches them. The transform
 * sits in slot 0 of the component list and also links the tree, so activation, teardown and the
 * downward searches handle an object's components first and then descend through the transform's
 * children. Activation and teardown call component code that may change those lists, so they walk
 * copies. Teardown has two steps: a subtree is marked as no longer alive, and FinishDestroy later
 * finishes its components and children and takes the object out of Engine.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/core/Transform.h"
#include "engine/core/detail/SafeCall.h"

#include <algorithm>

namespace engine {

GameObject::GameObject(std::string name) : Object(std::move(name)) {}

GameObject::~GameObject() = default;

std::shared_ptr<GameObject> GameObject::Create(std::string name) {
    std::shared_ptr<GameObject> go(new GameObject(std::move(name)));
    Engine::Instance().AddObject(go);
    Engine::Instance().AddRoot(go);
    // The transform goes in before any other component, because AddComponentInstance refuses the
    // others while m_transform is null.
    go->AddComponentInstance(std::make_shared<Transform>());
    return go;
}

void GameObject::AddComponentInstance(const std::shared_ptr<Component>& component) {
    if (!component) throw ArgumentNullException("component");
    if (!IsAlive()) throw InvalidOperationException("cannot add a component to the destroyed object \"" + name() + "\"");
    if (component->gameObject()) throw InvalidOperationException("the component already belongs to an object");
    component->m_gameObject = std::static_pointer_cast<GameObject>(shared_from_this());
    component->SetName(name());

    if (auto newTransform = std::dynamic_pointer_cast<Transform>(component)) {
        if (m_transform) {
            // A rectangle (or other transform) takes over the old transform's place.
            auto old = m_transform;
            // The new transform takes over parent, children and local values, so the object keeps
            // its place and pose in the tree.
            newTransform->m_parent = old->m_parent;
            newTransform->m_children = std::move(old->m_children);
            newTransform->m_localPosition = old->m_localPosition;
            newTransform->m_localScale = old->m_localScale;
            newTransform->m_localRotation = old->m_localRotation;
            for (auto& child : newTransform->m_children) child->m_parent = newTransform;
            // Replacing in place keeps the sibling index: [A, old, C] becomes [A, new, C].
            if (auto p = old->parent()) std::replace(p->m_children.begin(), p->m_children.end(), old, newTransform);
            m_components[0] = newTransform;
            old->MarkDestroyed();
            old->m_destroyFinished = true;
            m_transform = newTransform;
        } else {
            m_transform = newTransform;
            m_components.insert(m_components.begin(), newTransform);
        }
    } else {
        if (!m_transform) throw InvalidOperationException("an object needs its transform first");
        m_components.push_back(component);
    }
    // On an inactive object the component just waits: Awake comes with the first activation,
    // through UpdateActiveInHierarchy.
    if (m_activeInHierarchy) ActivateComponent(*component);
}

void GameObject::ActivateComponent(Component& c) {
    if (!c.IsAlive()) return;
    if (!c.m_awoken) {
        // Set before the call, so an Awake that leads back here, for example by toggling its own
        // object, does not run a second time.
        c.m_awoken = true;
        detail::SafeCall([&] { c.Awake(); }, "Awake");
    }
    c.RefreshEnabledState();
}

// Changes the object's own flag, then works out the effective state from the parent's. A root
// counts as having an active parent. Under an inactive parent only the flag changes: the effective
// state stays false and no hook runs.
void GameObject::SetActive(bool active) {
    if (active == m_activeSelf) return;
    m_activeSelf = active;
    auto p = m_transform ? m_transform->parent() : nullptr;
    bool parentActive = true;
    if (p) {
        auto pgo = p->gameObject();
        parentActive = pgo && pgo->activeInHierarchy();
    }
    UpdateActiveInHierarchy(parentActive);
}

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
    bool now = parentActive && m_activeSelf;
    // An unchanged state ends the walk for this whole branch. A child switched off by its own flag
    // stays off when its parent turns on, so nothing below it needs a visit.
    if (now == m_activeInHierarchy) return;
    m_activeInHierarchy = now;
    auto self = SharedFromThis(); // hooks may drop other references; the walks' copies live here
    {
        // Hooks may add, remove or (de)activate components, children and this object.
        auto components = m_componentWalk.Take(m_components);
        for (auto& c : components) {
            if (now) ActivateComponent(*c);
            else c->RefreshEnabledState();
        }
    }
    if (!m_transform) return;
    auto children = m_childWalk.Take(m_transform->m_children);
    for (auto& child : children) {
        if (child->m_parent.lock() != m_transform) continue; // moved away by a hook: its new parent rules
        // Passes the member, not `now`: a hook above may have toggled this object again, and the
        // children must follow its current state.
        if (auto cgo = child->gameObject()) cgo->UpdateActiveInHierarchy(m_activeInHierarchy);
    }
}

void GameObject::DetachAndDestroy(const std::shared_ptr<GameObject>& object) {
    if (!object || !object->IsAlive()) return;
    Object::Destroy(object);
    if (!object->m_transform) return;
    // Taken before detaching, which cuts the link; the parent is told afterwards, when its child
    // list no longer holds the object. A root has no parent to tell and is only destroyed.
    auto oldParent = object->m_transform->parent();
    if (!oldParent) return;
    object->m_transform->DetachFromParent();
    Transform::NotifyChildrenChanged(oldParent);
}

// Only sets flags, on this object, its components and all descendants, so the whole subtree stops
// counting as alive at once. FinishDestroy does the actual teardown.
void GameObject::MarkSubtreeDestroyed() {
    MarkDestroyed();
    for (auto& c : m_components) c->MarkDestroyed();
    if (!m_transform) return;
    for (auto& child : m_transform->m_children)
        if (auto cgo = child->gameObject()) cgo->MarkSubtreeDestroyed();
}

void GameObject::FinishDestroy() {
    // Holds the object until the function returns, since leaving Engine's lists below may drop the
    // last other reference.
    auto self = SharedFromThis();
    MarkDestroyed();
    m_finishing = true;
    // Components of this object (in order), then the children, depth first.
    auto components = m_components;
    for (auto& c : components) {
        if (c->m_destroyFinished) continue;
        // Set before the call, so a component reached again during teardown is finished only once.
        // The children below follow the same rule.
        c->m_destroyFinished = true;
        c->FinishDestroy();
    }
    if (m_transform) {
        // Each child detaches itself from this transform while it finishes, so the loop needs its
        // own copy of the list.
        auto children = m_transform->m_children;
        for (auto& child : children) {
            auto cgo = child->gameObject();
            if (cgo && !cgo->m_destroyFinished) {
                cgo->m_destroyFinished = true;
                cgo->FinishDestroy();
            }
        }
        m_transform->DetachFromParent();
    }
    Engine::Instance().RemoveRoot(this);
    m_components.clear();
    Engine::Instance().RemoveObject(this);
}

// Walks with an explicit stack. Children are pushed in reverse so that the first is popped first:
// with children A and B, and A1 under A, the order is this object, A, A1, B. A destroyed object,
// or an inactive one unless includeInactive is set, is skipped together with everything below it.
std::vector<std::shared_ptr<Component>> GameObject::CollectComponentsInChildren(bool includeInactive) const {
    std::vector<std::shared_ptr<Component>> out;
    std::vector<const GameObject*> stack{this};
    while (!stack.empty()) {
        const GameObject* go = stack.back();
        stack.pop_back();
        if (!go->IsAlive() || (!includeInactive && !go->activeInHierarchy())) continue;
        for (auto& c : go->m_components)
            if (c->IsAlive()) out.push_back(c);
        if (!go->m_transform) continue;
        auto& kids = go->m_transform->m_children;
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (auto cgo = (*it)->gameObject()) stack.push_back(cgo.get());
    }
    return out;
}

// Unlike the downward walk, this ignores the active state, and a destroyed object on the way is
// passed over without ending the climb.
std::vector<std::shared_ptr<Component>> GameObject::CollectComponentsInParents() const {
    std::vector<std::shared_ptr<Component>> out;
    for (auto t = m_transform; t; t = t->parent()) {
        auto go = t->gameObject();
        if (!go || !go->IsAlive()) continue;
        for (auto& c : go->m_components)
            if (c->IsAlive()) out.push_back(c);
    }
    return out;
}

std::shared_ptr<GameObject> GameObject::Find(const std::string& nameOrPath) {
    const auto& roots = Engine::Instance().rootObjects();
    if (nameOrPath.find('/') != std::string::npos) {
        // "/Root/A/B" and "Root/A/B" both give the root name "Root" and the rest "A/B"; "/Root"
        // has no second slash and names the root itself. Any slash selects this branch, so a
        // failed path does not fall back to a search by name.
        std::string path = nameOrPath.front() == '/' ? nameOrPath.substr(1) : nameOrPath;
        auto slash = path.find('/');
        std::string rootName = path.substr(0, slash);
        // Several roots may share a name; the search goes on until one of them leads to a live,
        // active object.
        for (auto& r : roots) {
            if (!r->IsAlive() || r->name() != rootName) continue;
            auto t = slash == std::string::npos ? r->transform() : r->transform()->Find(path.substr(slash + 1));
            if (t) {
                auto go = t->gameObject();
                if (go && go->IsAlive() && go->activeInHierarchy()) return go;
            }
        }
        return nullptr;
    }
    // Reversed, so the first root is on top of the stack. The search is depth first in sibling
    // order and the first match wins. Inactive branches can be skipped whole, as nothing below
    // them is active in the hierarchy.
    std::vector<std::shared_ptr<GameObject>> stack(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        auto go = stack.back();
        stack.pop_back();
        if (!go->IsAlive() || !go->activeInHierarchy()) continue;
        if (go->name() == nameOrPath) return go;
        auto& kids = go->m_transform->m_children;
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (auto cgo = (*it)->gameObject()) stack.push_back(cgo);
    }
    return nullptr;
}

} // namespace engine
