/*
 * Works out a rectangle from its parent's size, its anchors, pivot and size delta, and keeps the
 * local position and the cached anchored position in step. A typical setter calls Sync to take in
 * a move made elsewhere, changes its field, places the pivot again and ends in RectChanged, which
 * tells listeners and passes the change down to child rectangles. The size is not cached for
 * queries: rect() computes it afresh through the chain of parents.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/ui/UIBehaviour.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TransformFields.h"

namespace engine {

namespace {
Vector2 Lerp(Vector2 a, Vector2 b, Vector2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }
} // namespace

std::shared_ptr<RectTransform> RectTransform::parentRect() const {
    return std::dynamic_pointer_cast<RectTransform>(parent());
}

// Without a parent rectangle the parent size counts as zero, so the size is just the size delta.
// With anchors 0 and 1, a parent 200 wide and a size delta of -20, the width is 180 and, at pivot
// 0.5, x runs from -90 to 90.
Rect RectTransform::rect() const {
    auto p = parentRect();
    Vector2 parentSize = p ? p->rect().size() : Vector2::zero();
    Vector2 size = Vector2::Scale(m_anchorMax - m_anchorMin, parentSize) + m_sizeDelta;
    return {-m_pivot.x * size.x, -m_pivot.y * size.y, size.x, size.y};
}

Vector2 RectTransform::AnchorReference() const {
    auto p = parentRect();
    if (!p) return Vector2::zero();
    Rect pr = p->rect();
    return pr.min() + Vector2::Scale(pr.size(), Lerp(m_anchorMin, m_anchorMax, m_pivot));
}

void RectTransform::Sync() const {
    Vector3 lp = localPosition();
    if (lp == m_syncedLocal) return;
    m_anchored = lp.xy() - AnchorReference();
    m_syncedLocal = lp;
}

void RectTransform::ApplyAnchoredPosition() {
    Vector2 ref = AnchorReference();
    Vector3 lp = localPosition();
    lp.x = ref.x + m_anchored.x;
    lp.y = ref.y + m_anchored.y;
    // Calls the base setter because the override would derive m_anchored from the position, while
    // here m_anchored is the input. z keeps its value.
    Transform::SetLocalPosition(lp);
    m_syncedLocal = lp;
}

void RectTransform::RectChanged() {
    Rect r = rect();
    // A pure move leaves this pivot-relative rectangle equal, so the walk down ends here. Storing
    // the new value before notifying also ends a nested call that finds the same rectangle.
    if (r == m_lastRect) return;
    m_lastRect = r;
    auto go = gameObject();
    if (go && go->activeInHierarchy()) UIBehaviour::NotifyRectTransformDimensionsChange(*go);
    auto kids = children(); // listeners may re-parent
    for (auto& child : kids)
        if (auto rt = std::dynamic_pointer_cast<RectTransform>(child)) rt->ParentRectChanged();
}

void RectTransform::ParentRectChanged() {
    Sync();
    ApplyAnchoredPosition();
    RectChanged();
}

void RectTransform::Awake() {
    Sync();
    RectChanged();
}

void RectTransform::OnParentChanged() {
    Sync();
    ApplyAnchoredPosition();
    RectChanged();
}

Vector2 RectTransform::anchoredPosition() const {
    Sync();
    return m_anchored;
}

void RectTransform::SetAnchoredPosition(Vector2 v) {
    Sync();
    m_anchored = v;
    ApplyAnchoredPosition();
}

void RectTransform::SetLocalPosition(Vector3 p) {
    Transform::SetLocalPosition(p);
    m_syncedLocal = p;
    m_anchored = p.xy() - AnchorReference();
}

void RectTransform::SetAnchorMin(Vector2 v) {
    // Has to come before the change: Sync measures a move made elsewhere against the current
    // anchors, and the new ones would yield a different anchored position.
    Sync();
    m_anchorMin = v;
    ApplyAnchoredPosition();
    RectChanged();
}

void RectTransform::SetAnchorMax(Vector2 v) {
    Sync();
    m_anchorMax = v;
    ApplyAnchoredPosition();
    RectChanged();
}

void RectTransform::SetPivot(Vector2 v) {
    Sync();
    m_pivot = v;
    ApplyAnchoredPosition();
    RectChanged();
}

void RectTransform::SetSizeDelta(Vector2 v) {
    Sync();
    // The pivot needs no new placement, as its reference point does not depend on the rectangle's
    // own size.
    m_sizeDelta = v;
    RectChanged();
}

Vector2 RectTransform::offsetMin() const { return anchoredPosition() - Vector2::Scale(m_sizeDelta, m_pivot); }

Vector2 RectTransform::offsetMax() const {
    return anchoredPosition() + Vector2::Scale(m_sizeDelta, Vector2::one() - m_pivot);
}

void RectTransform::SetOffsetMin(Vector2 v) {
    // offsetMin() also syncs m_anchored before it is edited below. Sharing the change out by the
    // pivot holds the opposite corner still: at pivot 0.5, size delta 100 and anchored 0, going
    // from -50 to -30 gives 80 and 10, so offsetMax stays 50.
    Vector2 change = v - offsetMin();
    m_sizeDelta -= change;
    m_anchored += Vector2::Scale(change, Vector2::one() - m_pivot);
    ApplyAnchoredPosition();
    RectChanged();
}

void RectTransform::SetOffsetMax(Vector2 v) {
    Vector2 change = v - offsetMax();
    m_sizeDelta += change;
    m_anchored += Vector2::Scale(change, m_pivot);
    ApplyAnchoredPosition();
    RectChanged();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    int i = static_cast<int>(axis);
    auto p = parentRect();
    Vector2 parentSize = p ? p->rect().size() : Vector2::zero();
    Vector2 sd = m_sizeDelta;
    sd[i] = size - parentSize[i] * (m_anchorMax[i] - m_anchorMin[i]);
    SetSizeDelta(sd);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    bool end = edge == Edge::Top || edge == Edge::Right;
    float anchorValue = end ? 1.0f : 0.0f;
    Sync();
    m_anchorMin[axis] = anchorValue;
    m_anchorMax[axis] = anchorValue;
    m_sizeDelta[axis] = size;
    // For the right edge, inset 10, size 100 and pivot 0.5 give -60, so the rectangle's right side
    // lies at -10 from the parent's.
    m_anchored[axis] = end ? -inset - size * (1 - m_pivot[axis]) : inset + size * m_pivot[axis];
    ApplyAnchoredPosition();
    RectChanged();
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
    Rect r = rect();
    return {Vector3(r.xMin(), r.yMin()), Vector3(r.xMin(), r.yMax()), Vector3(r.xMax(), r.yMax()),
            Vector3(r.xMax(), r.yMin())};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    auto corners = GetLocalCorners();
    Matrix4x4 m = localToWorldMatrix();
    for (auto& c : corners) c = m.MultiplyPoint(c);
    return corners;
}

} // namespace engine

namespace engine {
namespace {

[[maybe_unused]] const bool kRegistered = (ComponentRegistry::Register<RectTransform>("RectTransform",
    FieldTable<RectTransform>()
        .Include(TransformFieldTable())
        .Field("anchorMin", &RectTransform::anchorMin, &RectTransform::SetAnchorMin)
        .Field("anchorMax", &RectTransform::anchorMax, &RectTransform::SetAnchorMax)
        .Field("pivot", &RectTransform::pivot, &RectTransform::SetPivot)
        .Field("sizeDelta", &RectTransform::sizeDelta, &RectTransform::SetSizeDelta)
        .Field("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::SetAnchoredPosition)), true);

} // namespace
} // namespace engine
