/*
 * Scrolls a content rectangle under a view along one axis, by drag, wheel, inertia and an elastic
 * pull back to the edges, and tells listeners when something moved. Drag, wheel and LateUpdate
 * work out a target position and pass it to SetContentAnchoredPosition, which refreshes the cached
 * bounds. CalculateOffset reads only those cached bounds, so UpdateBounds has to run before it.
 * LateUpdate comes last in the chain: it settles the content, samples the drag speed against the
 * previous position, fires the value event and only then stores the current state as the previous
 * one.
 */
#include "framework/ui/listview/UIScrollRect.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/controls/ScrollMath.h"
#include "engine/ui/layout/LayoutRebuilder.h"

#include <algorithm>
#include <cmath>

namespace vela {

using engine::Bounds;
using engine::PointerButton;
using engine::PointerEventData;
using engine::RectTransform;
using engine::Vector2;
using engine::Vector3;
using engine::scrollmath::NearlyEqual;
using engine::scrollmath::RubberDelta;
using engine::scrollmath::SmoothDamp;

namespace {
float On(Vector3 v, int axis) { return axis == 0 ? v.x : v.y; }
} // namespace

std::shared_ptr<RectTransform> UIScrollRect::rectTransform() {
    if (!m_Rect) m_Rect = UIBehaviour::rectTransform();
    return m_Rect;
}

std::shared_ptr<RectTransform> UIScrollRect::viewRect() {
    if (!m_ViewRect) m_ViewRect = engine::IsAlive(m_Viewport) ? m_Viewport : rectTransform();
    return m_ViewRect;
}

bool UIScrollRect::IsScrollActive() const { return IsActive() && engine::IsAlive(m_Content); }

void UIScrollRect::SetViewport(std::shared_ptr<RectTransform> viewport) {
    m_Viewport = std::move(viewport);
    SetDirtyCaching();
}

void UIScrollRect::StopMovement() { m_Velocity = {}; }

void UIScrollRect::SetDecelerationRate(float rate) {
    // std::clamp passes NaN through, and a NaN rate would spread into the velocity and then the
    // content's position.
    if (std::isnan(rate)) return;
    m_DecelerationRate = std::clamp(rate, 0.0f, 1.0f);
}

void UIScrollRect::OnEnable() {
    UIBehaviour::OnEnable();
    engine::CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(SharedFrom<UIScrollRect>());
    SetDirty();
}

void UIScrollRect::OnDisable() {
    engine::CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
    m_Dragging = false;
    m_Scrolling = false;
    // Makes the first use after enabling force a layout pass again, because sizes may have changed
    // meanwhile.
    m_HasRebuiltLayout = false;
    m_Velocity = {};
    if (auto go = gameObject(); go && go->IsAlive()) engine::LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
    UIBehaviour::OnDisable();
}

void UIScrollRect::SetDirty() {
    if (!IsScrollActive()) return;
    engine::LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void UIScrollRect::SetDirtyCaching() {
    if (!IsScrollActive()) return;
    engine::CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(SharedFrom<UIScrollRect>());
    engine::LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void UIScrollRect::Rebuild(engine::CanvasUpdate executing) {
    // The rectangles have their final sizes only after layout, so earlier stages are ignored.
    // Storing the previous data here keeps a change made by the layout itself from being reported
    // as scrolling.
    if (executing != engine::CanvasUpdate::PostLayout) return;
    UpdateBounds();
    UpdatePrevData();
    m_HasRebuiltLayout = true;
}

void UIScrollRect::EnsureLayoutHasRebuilt() {
    // Forces the canvases up to date once, so that the bounds are not measured on rectangles
    // without a layout. During a running layout rebuild it does nothing, which avoids starting a
    // rebuild inside another.
    if (!m_HasRebuiltLayout && !engine::CanvasUpdateRegistry::IsRebuildingLayout()) engine::Canvas::ForceUpdateCanvases();
}

void UIScrollRect::UpdateBounds() {
    auto view = viewRect();
    if (!view) return;
    const engine::Rect vr = view->rect();
    m_ViewBounds = Bounds(Vector3(vr.center()), Vector3(vr.size()));
    m_ContentBounds = engine::IsAlive(m_Content)
                          ? engine::scrollmath::ContentBoundsInView(*m_Content, *view, m_ViewBounds)
                          : Bounds{};
}

// Returns the correction that brings the content back to the view's edge after a move by delta, or
// zero while no gap shows. With a view from 0 to 100, content from 20 to 320 gives -20 and content
// from -300 to 70 gives +30. The 0.001 margin keeps rounding noise from counting as a gap.
Vector2 UIScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (m_MovementType == MovementType::Unrestricted) return offset;
    Vector2 lo = m_ContentBounds.min().xy() + delta;
    Vector2 hi = m_ContentBounds.max().xy() + delta;
    if (m_MovementAxis == MovementAxis::Vertical) {
        const float maxOffset = m_ViewBounds.max().y - hi.y;
        const float minOffset = m_ViewBounds.min().y - lo.y;
        if (maxOffset > 0.001f) offset.y = maxOffset;
        else if (minOffset < -0.001f) offset.y = minOffset;
    } else {
        const float minOffset = m_ViewBounds.min().x - lo.x;
        const float maxOffset = m_ViewBounds.max().x - hi.x;
        if (minOffset < -0.001f) offset.x = minOffset;
        else if (maxOffset > 0.001f) offset.x = maxOffset;
    }
    return offset;
}

// Needs a live content; callers check that first. The coordinate across the movement axis is
// pinned to its current value, so a slanted drag cannot move the content sideways.
void UIScrollRect::SetContentAnchoredPosition(Vector2 position) {
    const Vector2 current = m_Content->anchoredPosition();
    if (m_MovementAxis == MovementAxis::Vertical) position.x = current.x;
    else position.y = current.y;
    if (NearlyEqual(position, current)) return;
    m_Content->SetAnchoredPosition(position);
    UpdateBounds();
}

// Moves the content without it counting as scrolling. The drag origin, the previous position and
// the previous bounds move along, so a running drag does not jump, the measured velocity shows no
// spike and LateUpdate sees no change from the shift.
void UIScrollRect::ShiftContent(Vector2 delta) {
    if (!engine::IsAlive(m_Content)) return;
    const Vector3 before = m_ContentBounds.center;
    m_Content->SetAnchoredPosition(m_Content->anchoredPosition() + delta);
    m_ContentStartPosition += delta;
    m_PrevPosition += delta;
    UpdateBounds();
    m_PrevContentBounds.center = m_PrevContentBounds.center + (m_ContentBounds.center - before);
}

void UIScrollRect::OnInitializePotentialDrag(PointerEventData& eventData) {
    if (eventData.button != PointerButton::Left) return;
    // Pressing the button stops a coasting list even if no drag follows.
    m_Velocity = {};
}

void UIScrollRect::OnBeginDrag(PointerEventData& eventData) {
    if (eventData.button != PointerButton::Left || !IsScrollActive()) return;
    UpdateBounds();
    auto local = engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*viewRect(), eventData.position);
    m_PointerStartLocalCursor = local ? *local : Vector2{};
    // OnDrag measures from this pair of start values rather than adding up steps, so rounding
    // errors and missed events do not accumulate.
    m_ContentStartPosition = m_Content->anchoredPosition();
    m_Dragging = true;
}

void UIScrollRect::OnEndDrag(PointerEventData& eventData) {
    if (eventData.button != PointerButton::Left) return;
    m_Dragging = false;
}

void UIScrollRect::OnDrag(PointerEventData& eventData) {
    if (!m_Dragging || eventData.button != PointerButton::Left || !IsScrollActive()) return;
    auto local = engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*viewRect(), eventData.position);
    if (!local) return;
    UpdateBounds();
    Vector2 position = m_ContentStartPosition + (*local - m_PointerStartLocalCursor);
    const Vector2 offset = CalculateOffset(position - m_Content->anchoredPosition());
    // Adding the offset puts the content exactly at the edge. In elastic mode the damped overshoot
    // is then subtracted again, so the content follows the pointer past the edge, but by the
    // amount RubberDelta gives.
    position += offset;
    if (m_MovementType == MovementType::Elastic) {
        if (offset.x != 0) position.x -= RubberDelta(offset.x, m_ViewBounds.size().x);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, m_ViewBounds.size().y);
    }
    SetContentAnchoredPosition(position);
}

void UIScrollRect::OnScroll(PointerEventData& data) {
    if (!IsScrollActive()) return;
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    // The dominant wheel direction drives the one axis; on a tie the wheel's
    // own axis wins. The wheel reports down as positive, the UI has up positive.
    const Vector2 wheel = data.scrollDelta;
    Vector2 movement;
    if (m_MovementAxis == MovementAxis::Vertical)
        movement.y = std::fabs(wheel.x) > std::fabs(wheel.y) ? wheel.x : -wheel.y;
    else
        movement.x = std::fabs(wheel.y) > std::fabs(wheel.x) ? -wheel.y : wheel.x;
    if (data.IsScrolling()) m_Scrolling = true;
    // With sensitivity 10, a wheel of (0, 2) moves vertical content by -20, and (3, 2) moves it by
    // 30 because the sideways part dominates. Only clamped mode is corrected here; an elastic
    // overshoot is left for LateUpdate to pull back.
    Vector2 position = m_Content->anchoredPosition() + movement * m_ScrollSensitivity;
    if (m_MovementType == MovementType::Clamped) position += CalculateOffset(position - m_Content->anchoredPosition());
    SetContentAnchoredPosition(position);
    UpdateBounds();
}

void UIScrollRect::LateUpdate() {
    if (!engine::IsAlive(m_Content)) return;
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    const float dt = static_cast<float>(engine::Time::unscaledDeltaTime());
    const Vector2 offset = CalculateOffset({});
    // While dragging, the pointer alone decides the position, so spring and inertia wait until
    // release.
    if (!m_Dragging && (!NearlyEqual(offset, {}) || !NearlyEqual(m_Velocity, {}))) {
        const Vector2 current = m_Content->anchoredPosition();
        Vector2 position = current;
        for (int axis = 0; axis < 2; ++axis) {
            if (m_MovementType == MovementType::Elastic && offset[axis] != 0) {
                float speed = m_Velocity[axis];
                // A spring three times slower in a frame with wheel input keeps it from fighting
                // the wheel.
                const float smoothTime = m_Scrolling ? m_Elasticity * 3 : m_Elasticity;
                // The target is the edge itself, current plus offset. The speed is carried between
                // frames in m_Velocity, so a fast fling runs into the spring smoothly.
                position[axis] = SmoothDamp(current[axis], current[axis] + offset[axis], speed, smoothTime, INFINITY, dt);
                if (std::fabs(speed) < 1) speed = 0;
                m_Velocity[axis] = speed;
            } else if (m_Inertia) {
                // The rate is the share of velocity left after one second, which makes the decay
                // independent of frame rate. At rate 0.25 and dt 0.5, a velocity of 100 drops to
                // 50 and moves the content 25 units.
                m_Velocity[axis] *= std::pow(m_DecelerationRate, dt);
                if (std::fabs(m_Velocity[axis]) < 1) m_Velocity[axis] = 0;
                position[axis] += m_Velocity[axis] * dt;
            } else {
                m_Velocity[axis] = 0;
            }
        }
        // Corrects the position before it is applied, so clamped content never shows a gap for a
        // frame.
        if (m_MovementType == MovementType::Clamped) position += CalculateOffset(position - current);
        SetContentAnchoredPosition(position);
    }
    // A frame without time passing (dt 0) gives no speed to measure.
    if (m_Dragging && m_Inertia && dt > 0) {
        const Vector2 newVelocity = (m_Content->anchoredPosition() - m_PrevPosition) / dt;
        // Blends the new speed in to smooth out jittery pointer input. At dt 0.02 a fifth is
        // taken, so 0 moves to 100 for a measured 500; from 0.1 seconds on the new speed replaces
        // the old one.
        const float t = std::clamp(dt * 10, 0.0f, 1.0f);
        m_Velocity = m_Velocity + (newVelocity - m_Velocity) * t;
    }
    // A resized view or content also fires the event, not just a moved one, so listeners can
    // follow size changes.
    if (!(m_ViewBounds == m_PrevViewBounds) || !(m_ContentBounds == m_PrevContentBounds) ||
        !NearlyEqual(m_Content->anchoredPosition(), m_PrevPosition)) {
        auto keep = SharedFrom<UIScrollRect>(); // a listener may destroy the list
        m_OnValueChanged.Invoke(normalizedPosition());
        // Storing after the event means a position the listener set itself is not reported again
        // in the next frame.
        UpdatePrevData();
    }
    m_Scrolling = false;
}

void UIScrollRect::UpdatePrevData() {
    m_PrevPosition = engine::IsAlive(m_Content) ? m_Content->anchoredPosition() : Vector2{};
    m_PrevViewBounds = m_ViewBounds;
    m_PrevContentBounds = m_ContentBounds;
}

float UIScrollRect::horizontalNormalizedPosition() {
    UpdateBounds();
    return engine::scrollmath::NormalizedPosition(m_ContentBounds, m_ViewBounds, 0);
}

float UIScrollRect::verticalNormalizedPosition() {
    UpdateBounds();
    return engine::scrollmath::NormalizedPosition(m_ContentBounds, m_ViewBounds, 1);
}

Vector2 UIScrollRect::normalizedPosition() { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }

void UIScrollRect::SetNormalizedPosition(Vector2 value) {
    SetNormalizedPosition(value.x, 0);
    SetNormalizedPosition(value.y, 1);
}

// Writes the local position directly, so unlike SetContentAnchoredPosition it can move either
// axis, whatever the movement axis is.
void UIScrollRect::SetNormalizedPosition(float value, int axis) {
    if (!engine::IsAlive(m_Content)) return;
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    const float hidden = On(m_ContentBounds.size(), axis) - On(m_ViewBounds.size(), axis);
    // Value 0 aligns the minimum edges and 1 the maximum edges. With content of 1000 in a view of
    // 200, 800 is hidden, so 0.5 puts the content's minimum 400 below the view's.
    const float targetContentMin = On(m_ViewBounds.min(), axis) - value * hidden;
    Vector3 local = m_Content->localPosition();
    float& coordinate = axis == 0 ? local.x : local.y;
    const float newCoordinate = coordinate + targetContentMin - On(m_ContentBounds.min(), axis);
    if (std::fabs(coordinate - newCoordinate) > 0.01f) {
        coordinate = newCoordinate;
        m_Content->SetLocalPosition(local);
        // Stops inertia on this axis from carrying the content away from the position just set.
        m_Velocity[axis] = 0;
        UpdateBounds();
    }
}

} // namespace vela
