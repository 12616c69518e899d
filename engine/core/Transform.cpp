/*
 * Keeps the transform tree and derives world positions and scales from local ones. Children are
 * held by shared pointers and parents by weak ones, so a parent keeps its children in memory but
 * not the reverse. Objects without a parent are ordered in the Engine's root list instead. World
 * values are not cached: each query walks up the parent chain. SetParent relinks first, then fixes
 * local values and activity, and only then tells the components.
 */
#include "engine/core/Transform.h"

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/detail/SafeCall.h"

#include <algorithm>

namespace engine {

// Goes depth first: the components of this object hear of the change, then those of each
// descendant, since their ancestry changed too. The hooks may change the hierarchy or destroy
// components, hence the IsAlive test before each call and the parent test before each descent.
void Transform::NotifyParentChanged(const std::shared_ptr<Transform>& t) {
    auto go = t->gameObject(); // holds the object whose kept copies the walks use
    if (!go) return;
    {
        auto components = go->m_componentWalk.Take(go->m_components);
        for (auto& c : components) {
            if (!c->IsAlive()) continue;
            detail::SafeCall([&] { c->OnTransformParentChanged(); }, "OnTransformParentChanged");
        }
    }
    auto children = go->m_childWalk.Take(t->m_children);
    for (auto& child : children)
        if (child->m_parent.lock() == t) NotifyParentChanged(child); // one moved away was told by its own move
}

void Transform::NotifyChildrenChanged(const std::shared_ptr<Transform>& t) {
    if (!t) return;
    auto go = t->gameObject(); // holds the object whose kept copy the walk uses
    if (!go) return;
    auto components = go->m_componentWalk.Take(go->m_components);
    for (auto& c : components) {
        if (!c->IsAlive()) continue;
        detail::SafeCall([&] { c->OnTransformChildrenChanged(); }, "OnTransformChildrenChanged");
    }
}

std::shared_ptr<Transform> Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) throw ArgumentOutOfRangeException("child index out of range");
    return m_children[static_cast<size_t>(index)];
}

// A transform counts as its own child here, which lets SetParent refuse the transform itself along
// with its descendants. A null ancestor gives false, because the loop ends before comparing null.
bool Transform::IsChildOf(const std::shared_ptr<Transform>& ancestor) const {
    for (auto t = std::static_pointer_cast<const Transform>(shared_from_this()); t; t = t->parent())
        if (t == ancestor) return true;
    return false;
}

void Transform::SetParent(const std::shared_ptr<Transform>& newParent, bool worldPositionStays) {
    auto self = std::static_pointer_cast<Transform>(shared_from_this());
    auto oldParent = parent();
    if (newParent == oldParent) return;
    // A cycle would make every walk up the parents endless, root() and position() included.
    if (newParent && newParent->IsChildOf(self))
        throw InvalidOperationException("cannot make \"" + name() + "\" a child of its own descendant");
    auto go = gameObject();
    if (!go) throw InvalidOperationException("transform without an object");

    // Both values depend on the parent chain, so they are taken before the link is cut.
    Vector3 worldPos = position();
    Vector3 worldScale = lossyScale();

    DetachFromParent();
    if (newParent) {
        Engine::Instance().RemoveRoot(go.get());
        m_parent = newParent;
        newParent->m_children.push_back(self);
    } else {
        Engine::Instance().AddRoot(go);
    }
    if (worldPositionStays) {
        Vector3 ps = newParent ? newParent->lossyScale() : Vector3::one();
        Vector3 pp = newParent ? newParent->position() : Vector3::zero();
        // A zero parent scale gives 0 rather than infinity or NaN; the world value cannot be kept
        // on that axis.
        auto safeDiv = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
        m_localScale = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
        // Undoes the parent's scale and offset. With the parent at x 10 and scale 2, a world x of
        // 16 gives (16 - 10) / 2 = 3, and a world scale of 4 becomes a local 2.
        Vector3 d = worldPos - pp;
        SetLocalPosition({safeDiv(d.x, ps.x), safeDiv(d.y, ps.y), safeDiv(d.z, ps.z)});
    }
    // A scene root has no parent to switch it off, while a parent whose object is gone counts as
    // inactive.
    bool parentActive = true;
    if (newParent) {
        auto pgo = newParent->gameObject();
        parentActive = pgo && pgo->activeInHierarchy();
    }
    go->UpdateActiveInHierarchy(parentActive);
    OnParentChanged();
    NotifyParentChanged(self);
    NotifyChildrenChanged(oldParent);
    NotifyChildrenChanged(newParent);
}

void Transform::DetachFromParent() {
    auto p = parent();
    if (!p) return;
    // The child list may hold the last reference; this one keeps the transform alive until
    // m_parent is reset.
    auto self = shared_from_this();
    auto& kids = p->m_children;
    kids.erase(std::remove_if(kids.begin(), kids.end(), [&](auto& c) { return c.get() == this; }), kids.end());
    m_parent.reset();
}

int Transform::GetSiblingIndex() const {
    auto p = parent();
    if (p) {
        for (size_t i = 0; i < p->m_children.size(); ++i)
            if (p->m_children[i].get() == this) return static_cast<int>(i);
        return 0;
    }
    auto go = gameObject();
    const auto& roots = Engine::Instance().rootObjects();
    for (size_t i = 0; i < roots.size(); ++i)
        if (roots[i] == go) return static_cast<int>(i);
    // Also the answer when the object is not in the root list, so 0 alone does not prove that it
    // comes first.
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    auto p = parent();
    if (p) {
        auto& kids = p->m_children;
        auto self = std::static_pointer_cast<Transform>(shared_from_this());
        kids.erase(std::remove(kids.begin(), kids.end(), self), kids.end());
        // The index counts positions after the removal. In A, B, C, moving A to 1 gives B, A, C;
        // moving it to 9 is clamped to 2 and gives B, C, A.
        index = std::clamp(index, 0, static_cast<int>(kids.size()));
        kids.insert(kids.begin() + index, self);
        NotifyChildrenChanged(p);
        return;
    }
    auto go = gameObject();
    auto& roots = Engine::Instance().m_roots;
    roots.erase(std::remove(roots.begin(), roots.end(), go), roots.end());
    index = std::clamp(index, 0, static_cast<int>(roots.size()));
    roots.insert(roots.begin() + index, go);
}

void Transform::SetAsLastSibling() {
    auto p = parent();
    // The count still includes this transform, so one less is the end of the list once
    // SetSiblingIndex has taken it out.
    int last = p ? p->childCount() - 1 : static_cast<int>(Engine::Instance().rootObjects().size()) - 1;
    SetSiblingIndex(last);
}

// Takes the first child whose name matches at each level and never goes back. With two children
// named "a" of which only the second has a "b", "a/b" finds nothing.
std::shared_ptr<Transform> Transform::Find(const std::string& path) const {
    auto current = std::static_pointer_cast<const Transform>(shared_from_this());
    std::shared_ptr<Transform> found;
    size_t start = 0;
    // The test includes the end of the string, so an empty path or a trailing slash looks for a
    // child with an empty name.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        found.reset();
        for (auto& c : current->m_children)
            if (c->gameObject() && c->gameObject()->name() == part) {
                found = c;
                break;
            }
        if (!found) return nullptr;
        current = found;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return found;
}

std::shared_ptr<Transform> Transform::root() const {
    auto t = std::const_pointer_cast<Transform>(std::static_pointer_cast<const Transform>(shared_from_this()));
    while (auto p = t->parent()) t = p;
    return t;
}

void Transform::SetLocalPosition(Vector3 p) { m_localPosition = p; }
void Transform::SetLocalScale(Vector3 s) { m_localScale = s; }

Matrix4x4 Transform::localMatrix() const { return Matrix4x4::TranslateScale(m_localPosition, m_localScale); }

Matrix4x4 Transform::localToWorldMatrix() const {
    Matrix4x4 m = localMatrix();
    // Each parent multiplies from the left, so a point passes through the nearest transform first
    // and the root last.
    for (auto p = parent(); p; p = p->parent()) m = p->localMatrix() * m;
    return m;
}

Vector3 Transform::position() const { return localToWorldMatrix().MultiplyPoint(Vector3::zero()); }

void Transform::SetPosition(Vector3 world) {
    auto p = parent();
    Vector3 local = p ? p->worldToLocalMatrix().MultiplyPoint(world) : world;
    // The local matrix may carry an offset of its own (rectangles): solve for it.
    Vector3 offset = localMatrix().MultiplyPoint(Vector3::zero()) - m_localPosition;
    // If the local position is 5 but the matrix puts the origin at 8, the offset is 3; to land on
    // 10 the stored position becomes 7. This relies on the offset not changing with the position.
    SetLocalPosition(local - offset);
}

// Multiplies the scales per axis up to the root: 2 under a parent of 3 gives 6.
Vector3 Transform::lossyScale() const {
    Vector3 s = m_localScale;
    for (auto p = parent(); p; p = p->parent()) s = Vector3::Scale(s, p->m_localScale);
    return s;
}

} // namespace engine
