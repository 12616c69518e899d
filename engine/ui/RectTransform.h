#pragma once
// A transform with a rectangle: where the object sits in its parent's
// rectangle and how large it is.
//
// The rectangle is placed by two anchors (fractions of the parent's rectangle,
// anchorMin and anchorMax), a pivot (a fraction of its own rectangle, the
// point that localPosition names), the anchored position (the pivot's offset
// from the anchor reference point, the point between the anchors at the
// pivot's fractions) and the size delta (how much larger than the space
// between the anchors it is). When the parent's rectangle changes, the
// anchored position and size delta stay and the rectangle moves and
// stretches with its anchors. Re-parenting without keeping the world position
// keeps the anchored position, size delta and anchors, so a rectangle lays
// itself out in its new parent as it was designed. Rotation is kept as a
// field; the math treats it as identity.
//
//   auto rt = go->AddComponent<engine::RectTransform>(); // replaces the Transform
//   rt->SetAnchorMin({0, 0}); rt->SetAnchorMax({1, 1});   // stretch over the parent
//   rt->SetSizeDelta({-20, -20});                         // 10 units in from each edge
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

#include <array>
#include <cstdint>

namespace engine {

class RectTransform : public Transform {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };

    Vector2 anchorMin() const { return m_anchorMin; }
    void SetAnchorMin(Vector2 v);
    Vector2 anchorMax() const { return m_anchorMax; }
    void SetAnchorMax(Vector2 v);
    Vector2 pivot() const { return m_pivot; }
    void SetPivot(Vector2 v);
    Vector2 anchoredPosition() const;
    void SetAnchoredPosition(Vector2 v);
    Vector2 sizeDelta() const { return m_sizeDelta; }
    void SetSizeDelta(Vector2 v);
    // The lower-left corner's offset from the lower-left anchor, and the
    // upper-right corner's offset from the upper-right anchor.
    Vector2 offsetMin() const;
    void SetOffsetMin(Vector2 v);
    Vector2 offsetMax() const;
    void SetOffsetMax(Vector2 v);

    // The rectangle in local space: the pivot is at (0, 0).
    Rect rect() const;
    // Sets the size along one axis, keeping the anchors and the pivot's place.
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Anchors the rectangle to one edge of the parent, `inset` from it.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    // Moves the pivot; the anchored position follows.
    void SetLocalPosition(Vector3 p) override;

    // Corners in the order bottom-left, top-left, top-right, bottom-right.
    std::array<Vector3, 4> GetLocalCorners() const;
    std::array<Vector3, 4> GetWorldCorners() const;

    // Properties that a layout component controls (set by DrivenRectTransformTracker).
    enum DrivenProperties : uint32_t {
        None = 0,
        AnchoredPositionX = 1 << 1, AnchoredPositionY = 1 << 2,
        AnchorMinX = 1 << 3, AnchorMinY = 1 << 4, AnchorMaxX = 1 << 5, AnchorMaxY = 1 << 6,
        SizeDeltaX = 1 << 7, SizeDeltaY = 1 << 8,
        PivotX = 1 << 9, PivotY = 1 << 10,
        AnchoredPosition = AnchoredPositionX | AnchoredPositionY,
        Anchors = AnchorMinX | AnchorMinY | AnchorMaxX | AnchorMaxY,
        SizeDelta = SizeDeltaX | SizeDeltaY,
        Pivot = PivotX | PivotY,
    };
    uint32_t drivenProperties() const { return m_driven; }

protected:
    void Awake() override;
    void OnParentChanged() override;

private:
    friend class DrivenRectTransformTracker;
    std::shared_ptr<RectTransform> parentRect() const;
    // The point between the anchors at the pivot's fractions, in the parent's local space.
    Vector2 AnchorReference() const;
    // Recomputes the cached anchored position when the local position was
    // changed behind the rectangle's back (a transform taking over an object).
    void Sync() const;
    // Puts the pivot at anchor reference + anchored position.
    void ApplyAnchoredPosition();
    // After any change of placement or size: move the children, tell listeners.
    void RectChanged();
    void ParentRectChanged();

    Vector2 m_anchorMin{0.5f, 0.5f};
    Vector2 m_anchorMax{0.5f, 0.5f};
    Vector2 m_pivot{0.5f, 0.5f};
    Vector2 m_sizeDelta{100, 100};
    mutable Vector2 m_anchored{};
    mutable Vector3 m_syncedLocal{};
    Rect m_lastRect{};
    uint32_t m_driven = 0;
};

} // namespace engine
