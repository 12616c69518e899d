#pragma once
// UIScrollRect: the framework's scroll view with exactly one movement axis. A
// viewport (or the component's own rectangle) shows part of a content
// rectangle; the user moves the content along the axis by dragging with the
// primary button (past the event system's drag threshold) or with the wheel.
//   Unrestricted  the content moves freely
//   Elastic       past an edge it stretches with rubber-band resistance while
//                 dragged and springs back (smoothing time `elasticity`)
//   Clamped       it never leaves the view's range
// After a drag the content keeps moving with inertia: the share
// `decelerationRate` of its speed survives each second. Motion runs in the
// late update on the unscaled clock, and every frame in which the content,
// the view or the position changed reports the normalized position
// (horizontal, vertical; for a top-anchored vertical list 1 is the top)
// through onValueChanged. The boxes are measured again after each layout.
//
//   auto scroll = go->AddComponent<vela::UIScrollRect>();
//   scroll->SetContent(contentRect);
//   scroll->onValueChanged().AddListener(engine::Action<engine::Vector2>::Bind<&Hud::OnScrolled>(&hud));
#include "engine/ui/Bounds.h"
#include "engine/ui/CanvasUpdateRegistry.h"
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/controls/UIEvent.h"
#include "engine/ui/events/EventInterfaces.h"
#include "engine/ui/layout/ILayoutElement.h"

#include <cstdint>
#include <memory>

namespace engine {
class RectTransform;
}

namespace vela {

class UIScrollRect : public engine::UIBehaviour,
                     public engine::IInitializePotentialDragHandler,
                     public engine::IBeginDragHandler,
                     public engine::IEndDragHandler,
                     public engine::IDragHandler,
                     public engine::IScrollHandler,
                     public engine::ICanvasElement,
                     public engine::ILayoutElement {
public:
    enum class MovementAxis : int32_t { Horizontal = 0, Vertical = 1 };
    enum class MovementType : int32_t { Unrestricted = 0, Elastic = 1, Clamped = 2 };
    // Listeners receive the normalized position (horizontal, vertical).
    class ScrollRectEvent : public engine::UIEvent<engine::Vector2> {};

    std::shared_ptr<engine::RectTransform> viewport() const { return m_Viewport; }
    // Asks for a layout rebuild when active. A view rectangle already in use stays (viewRect).
    void SetViewport(std::shared_ptr<engine::RectTransform> viewport);
    std::shared_ptr<engine::RectTransform> content() const { return m_Content; }
    void SetContent(std::shared_ptr<engine::RectTransform> content) { m_Content = std::move(content); }
    MovementAxis movementDirection() const { return m_MovementAxis; }
    void SetMovementDirection(MovementAxis axis) { m_MovementAxis = axis; }
    MovementType movementType() const { return m_MovementType; }
    void SetMovementType(MovementType type) { m_MovementType = type; }
    float elasticity() const { return m_Elasticity; }
    void SetElasticity(float seconds) { m_Elasticity = seconds; }
    bool inertia() const { return m_Inertia; }
    void SetInertia(bool inertia) { m_Inertia = inertia; }
    float decelerationRate() const { return m_DecelerationRate; }
    // A share of speed: kept within 0..1 (a rate outside it would grow the
    // speed without end, or make it NaN, for good); NaN is refused.
    void SetDecelerationRate(float rate);
    float scrollSensitivity() const { return m_ScrollSensitivity; }
    void SetScrollSensitivity(float sensitivity) { m_ScrollSensitivity = sensitivity; }
    ScrollRectEvent& onValueChanged() { return m_OnValueChanged; }
    const ScrollRectEvent& onValueChanged() const { return m_OnValueChanged; }
    engine::Vector2 velocity() const { return m_Velocity; }
    void SetVelocity(engine::Vector2 velocity) { m_Velocity = velocity; }

    // The viewport, else the own rectangle; fixed at its first use.
    std::shared_ptr<engine::RectTransform> viewRect();
    std::shared_ptr<engine::RectTransform> rectTransform();

    virtual void StopMovement();

    // 0..1 per axis: how far the view has moved from the content's minimum
    // edge (1 = the top of a top-anchored vertical list). Content no larger
    // than the view reads 0 or 1.
    engine::Vector2 normalizedPosition();
    // Writes x, then y, whatever the movement axis.
    void SetNormalizedPosition(engine::Vector2 value);
    float horizontalNormalizedPosition();
    void SetHorizontalNormalizedPosition(float value) { SetNormalizedPosition(value, 0); }
    float verticalNormalizedPosition();
    void SetVerticalNormalizedPosition(float value) { SetNormalizedPosition(value, 1); }

    // Active, enabled and with a content.
    bool IsScrollActive() const;

    // Pointer input from the event system; all but the wheel take the primary button only.
    void OnScroll(engine::PointerEventData& data) override;
    void OnInitializePotentialDrag(engine::PointerEventData& eventData) override;
    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;

    // The canvas update: the boxes are measured after the layout.
    void Rebuild(engine::CanvasUpdate executing) override;
    void LayoutComplete() override {}
    void GraphicUpdateComplete() override {}
    std::shared_ptr<engine::Transform> ElementTransform() const override { return transform(); }
    bool IsElementDestroyed() const override { return !IsAlive(); }

    // A layout element without preferences of its own.
    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float minWidth() const override { return -1; }
    float preferredWidth() const override { return -1; }
    float flexibleWidth() const override { return -1; }
    float minHeight() const override { return -1; }
    float preferredHeight() const override { return -1; }
    float flexibleHeight() const override { return -1; }
    int layoutPriority() const override { return -1; }

    // The boxes as last measured, in the view's local space.
    const engine::Bounds& contentBounds() const { return m_ContentBounds; }
    const engine::Bounds& viewBounds() const { return m_ViewBounds; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void OnRectTransformDimensionsChange() override { SetDirty(); }

    // Moves the content along the movement axis (the other coordinate stays).
    virtual void SetContentAnchoredPosition(engine::Vector2 position);
    virtual void SetNormalizedPosition(float value, int axis);

    void UpdateBounds();
    // The correction that brings the content back to the view's edges after moving it by `delta`.
    engine::Vector2 CalculateOffset(engine::Vector2 delta) const;
    void EnsureLayoutHasRebuilt();
    // Moves the content by `delta` together with everything the motion is
    // measured from (the drag's start, the last report), so that neither a
    // drag, the inertia nor the next report sees the move: for a subclass
    // that moves its content's origin while what is shown stays in place.
    void ShiftContent(engine::Vector2 delta);
    int axisIndex() const { return m_MovementAxis == MovementAxis::Horizontal ? 0 : 1; }

private:
    void UpdatePrevData();
    void SetDirty();
    void SetDirtyCaching();

    std::shared_ptr<engine::RectTransform> m_Viewport;
    std::shared_ptr<engine::RectTransform> m_Content;
    MovementAxis m_MovementAxis = MovementAxis::Vertical;
    MovementType m_MovementType = MovementType::Elastic;
    float m_Elasticity = 0.1f;
    bool m_Inertia = true;
    float m_DecelerationRate = 0.135f;
    float m_ScrollSensitivity = 1;
    ScrollRectEvent m_OnValueChanged;

    engine::Vector2 m_PointerStartLocalCursor;
    engine::Vector2 m_ContentStartPosition;
    std::shared_ptr<engine::RectTransform> m_ViewRect;
    engine::Bounds m_ContentBounds;
    engine::Bounds m_ViewBounds;
    engine::Vector2 m_Velocity;
    bool m_Dragging = false;
    bool m_Scrolling = false;
    engine::Vector2 m_PrevPosition;
    engine::Bounds m_PrevContentBounds;
    engine::Bounds m_PrevViewBounds;
    bool m_HasRebuiltLayout = false;
    std::shared_ptr<engine::RectTransform> m_Rect;
};

} // namespace vela
