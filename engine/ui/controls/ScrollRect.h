#pragma once
// The engine's scroll view: a viewport (or the scroll rect's own rectangle)
// shows part of a content rectangle that the user moves by dragging with the
// left button or with the wheel, horizontally and/or vertically.
//   Unrestricted  the content moves freely
//   Elastic       past an edge it stretches with resistance while dragged
//                 and springs back (smoothing time `elasticity`)
//   Clamped       it never leaves the view
// After a drag the content keeps moving with inertia that decays by
// decelerationRate per second. Motion runs in LateUpdate on the unscaled
// clock; onValueChanged reports the normalised position (0..1 per axis; for
// a top-anchored vertical list 1 is the top) in every frame in which the
// content, the view or the position changed. Optional scrollbars follow the
// position and move it. The scroll rect takes part in the canvas update:
// its bounds are measured after each layout.
#include "engine/ui/Bounds.h"
#include "engine/ui/CanvasUpdateRegistry.h"
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/controls/UIEvent.h"
#include "engine/ui/events/EventInterfaces.h"
#include "engine/ui/layout/ILayoutElement.h"

#include <array>
#include <memory>

namespace engine {

class RectTransform;
class Scrollbar;

class ScrollRect : public UIBehaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IEndDragHandler,
                   public IDragHandler,
                   public IScrollHandler,
                   public ICanvasElement,
                   public ILayoutElement,
                   public ILayoutGroup {
public:
    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    std::shared_ptr<RectTransform> content() const { return m_content; }
    void SetContent(std::shared_ptr<RectTransform> content) { m_content = std::move(content); }
    std::shared_ptr<RectTransform> viewport() const { return m_viewport; }
    void SetViewport(std::shared_ptr<RectTransform> viewport);
    bool horizontal() const { return m_horizontal; }
    void SetHorizontal(bool v) { m_horizontal = v; }
    bool vertical() const { return m_vertical; }
    void SetVertical(bool v) { m_vertical = v; }
    MovementType movementType() const { return m_movementType; }
    void SetMovementType(MovementType t) { m_movementType = t; }
    float elasticity() const { return m_elasticity; }
    void SetElasticity(float v) { m_elasticity = v; }
    bool inertia() const { return m_inertia; }
    void SetInertia(bool v) { m_inertia = v; }
    float decelerationRate() const { return m_decelerationRate; }
    void SetDecelerationRate(float v) { m_decelerationRate = v; }
    float scrollSensitivity() const { return m_scrollSensitivity; }
    void SetScrollSensitivity(float v) { m_scrollSensitivity = v; }
    std::shared_ptr<Scrollbar> horizontalScrollbar() const { return m_horizontalScrollbar; }
    void SetHorizontalScrollbar(std::shared_ptr<Scrollbar> s);
    std::shared_ptr<Scrollbar> verticalScrollbar() const { return m_verticalScrollbar; }
    void SetVerticalScrollbar(std::shared_ptr<Scrollbar> s);
    UIEvent<Vector2>& onValueChanged() { return m_onValueChanged; }
    const UIEvent<Vector2>& onValueChanged() const { return m_onValueChanged; }

    Vector2 velocity() const { return m_velocity; }
    void SetVelocity(Vector2 v) { m_velocity = v; }
    void StopMovement() { m_velocity = {}; }
    // The view: the viewport, else the scroll rect's own rectangle.
    std::shared_ptr<RectTransform> viewRect() const;

    Vector2 normalizedPosition();
    void SetNormalizedPosition(Vector2 v);
    float horizontalNormalizedPosition();
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
    float verticalNormalizedPosition();
    void SetVerticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }

    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnScroll(PointerEventData& eventData) override;

    // ICanvasElement
    void Rebuild(CanvasUpdate executing) override;
    std::shared_ptr<Transform> ElementTransform() const override { return transform(); }
    bool IsElementDestroyed() const override { return !IsAlive(); }
    // ILayoutElement: no preferences of its own.
    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float minWidth() const override { return -1; }
    float preferredWidth() const override { return -1; }
    float flexibleWidth() const override { return -1; }
    float minHeight() const override { return -1; }
    float preferredHeight() const override { return -1; }
    float flexibleHeight() const override { return -1; }
    int layoutPriority() const override { return -1; }
    // ILayoutGroup
    void SetLayoutHorizontal() override {}
    void SetLayoutVertical() override {}

    // The box's content and view as last measured (in the view's local space).
    const Bounds& contentBounds() const { return m_contentBounds; }
    const Bounds& viewBounds() const { return m_viewBounds; }

    // Active, enabled and with a content.
    bool IsScrollActive() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void OnRectTransformDimensionsChange() override { SetDirty(); }

    void SetContentAnchoredPosition(Vector2 position);
    void UpdateBounds();
    Vector2 CalculateOffset(Vector2 delta) const;

private:
    void SetNormalizedPosition(float value, int axis);
    void EnsureLayoutHasRebuilt();
    void UpdatePrevData();
    void UpdateScrollbars(Vector2 offset);
    void SetDirty();
    void SetDirtyCaching();

    std::shared_ptr<RectTransform> m_content;
    std::shared_ptr<RectTransform> m_viewport;
    bool m_horizontal = true;
    bool m_vertical = true;
    MovementType m_movementType = MovementType::Elastic;
    float m_elasticity = 0.1f;
    bool m_inertia = true;
    float m_decelerationRate = 0.135f;
    float m_scrollSensitivity = 1;
    std::shared_ptr<Scrollbar> m_horizontalScrollbar;
    std::shared_ptr<Scrollbar> m_verticalScrollbar;
    UIEvent<Vector2> m_onValueChanged;

    Vector2 m_pointerStartLocalCursor;
    Vector2 m_contentStartPosition;
    Bounds m_contentBounds;
    Bounds m_viewBounds;
    Vector2 m_velocity;
    bool m_dragging = false;
    bool m_scrolling = false;
    Vector2 m_prevPosition;
    Bounds m_prevContentBounds;
    Bounds m_prevViewBounds;
    bool m_hasRebuiltLayout = false;
};

} // namespace engine
