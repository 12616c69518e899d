/*
 * Moves a content rectangle behind a view by drag, wheel, scrollbar or normalized position, and
 * lets it glide or spring back. The input handlers set the position at once, while LateUpdate
 * applies the motion that goes on without input and reports changes. Decisions about edges rest on
 * two cached boxes in the view's local space, so UpdateBounds must run after anything moves and
 * before CalculateOffset. Previous position and boxes are kept to estimate drag speed and to
 * detect a change.
 */
#include "engine/ui/controls/ScrollRect.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/controls/ScrollMath.h"
#include "engine/ui/controls/Scrollbar.h"
#include "engine/ui/layout/LayoutRebuilder.h"

#include <cmath>
#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/controls/UIEventFields.h"

namespace engine {

using scrollmath::NearlyEqual;
using scrollmath::RubberDelta;
using scrollmath::SmoothDamp;

// Without a living viewport the component's own rectangle is the view.
std::shared_ptr<RectTransform> ScrollRect::viewRect() const {
    if (engine::IsAlive(m_viewport)) return m_viewport;
    return rectTransform();
}

bool ScrollRect::IsScrollActive() const { return IsActive() && engine::IsAlive(m_content); }

void ScrollRect::SetViewport(std::shared_ptr<RectTransform> viewport) {
    m_viewport = std::move(viewport);
    SetDirtyCaching();
}

void ScrollRect::SetHorizontalScrollbar(std::shared_ptr<Scrollbar> s) {
    // An equal listener is built from the same method and object each time, which is how the one
    // added earlier is found and removed.
    auto listener = Action<float>::Bind<&ScrollRect::SetHorizontalNormalizedPosition>(this);
    if (m_horizontalScrollbar) m_horizontalScrollbar->onValueChanged().RemoveListener(listener);
    m_horizontalScrollbar = std::move(s);
    // An inactive view adds no listener here because OnEnable will; adding in both places would
    // subscribe twice.
    if (m_horizontalScrollbar && IsActive()) m_horizontalScrollbar->onValueChanged().AddListener(listener);
    SetDirtyCaching();
}

void ScrollRect::SetVerticalScrollbar(std::shared_ptr<Scrollbar> s) {
    auto listener = Action<float>::Bind<&ScrollRect::SetVerticalNormalizedPosition>(this);
    if (m_verticalScrollbar) m_verticalScrollbar->onValueChanged().RemoveListener(listener);
    m_verticalScrollbar = std::move(s);
    if (m_verticalScrollbar && IsActive()) m_verticalScrollbar->onValueChanged().AddListener(listener);
    SetDirtyCaching();
}

// Subscribes to the scrollbars and asks for a rebuild, whose last stage measures the boxes and
// sets the bars.
void ScrollRect::OnEnable() {
    if (m_horizontalScrollbar)
        m_horizontalScrollbar->onValueChanged().AddListener(Action<float>::Bind<&ScrollRect::SetHorizontalNormalizedPosition>(this));
    if (m_verticalScrollbar)
        m_verticalScrollbar->onValueChanged().AddListener(Action<float>::Bind<&ScrollRect::SetVerticalNormalizedPosition>(this));
    CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(SharedFrom<ScrollRect>());
    SetDirty();
}

void ScrollRect::OnDisable() {
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
    if (m_horizontalScrollbar)
        m_horizontalScrollbar->onValueChanged().RemoveListener(Action<float>::Bind<&ScrollRect::SetHorizontalNormalizedPosition>(this));
    if (m_verticalScrollbar)
        m_verticalScrollbar->onValueChanged().RemoveListener(Action<float>::Bind<&ScrollRect::SetVerticalNormalizedPosition>(this));
    // Drag, glide and layout state are dropped so that nothing resumes on the next enable, and the
    // first use then has the layout rebuilt.
    m_dragging = false;
    m_scrolling = false;
    m_hasRebuiltLayout = false;
    m_velocity = {};
    // Marks directly because SetDirty does nothing once the view counts as inactive. A game object
    // that is gone or no longer alive is left out.
    if (auto go = gameObject(); go && go->IsAlive()) LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void ScrollRect::SetDirty() {
    if (!IsScrollActive()) return;
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void ScrollRect::SetDirtyCaching() {
    if (!IsScrollActive()) return;
    // Measured again (and the scrollbars set) after the next layout.
    CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(SharedFrom<ScrollRect>());
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void ScrollRect::Rebuild(CanvasUpdate executing) {
    // Sizes are settled only after layout, so earlier stages are ignored.
    if (executing != CanvasUpdate::PostLayout) return;
    UpdateBounds();
    UpdateScrollbars({});
    // Makes the new layout the baseline, so LateUpdate does not take it for a scroll.
    UpdatePrevData();
    m_hasRebuiltLayout = true;
}

void ScrollRect::EnsureLayoutHasRebuilt() {
    // Positions read before the first layout would rest on unset sizes. During a rebuild nothing
    // is forced, since that would start an update inside another.
    if (!m_hasRebuiltLayout && !CanvasUpdateRegistry::IsRebuildingLayout()) Canvas::ForceUpdateCanvases();
}

void ScrollRect::UpdateBounds() {
    auto view = viewRect();
    if (!view) return;
    Rect vr = view->rect();
    m_viewBounds = Bounds(Vector3(vr.center()), Vector3(vr.size()));
    m_contentBounds = engine::IsAlive(m_content) ? scrollmath::ContentBoundsInView(*m_content, *view, m_viewBounds) : Bounds{};
}

// Returns the correction that brings the content, once moved by delta, back to the view's edges;
// zero means no edge is crossed. With a view from 0 to 100 and content from 0 to 300 on x, a delta
// of 20 leaves a gap at the left and gives -20, while -250 puts the right edge at 50 and gives 50.
// Gaps up to 0.001 are taken as rounding, and an axis that does not scroll stays 0.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (m_movementType == MovementType::Unrestricted) return offset;
    Vector2 lo = m_contentBounds.min().xy();
    Vector2 hi = m_contentBounds.max().xy();
    if (m_horizontal) {
        lo.x += delta.x;
        hi.x += delta.x;
        const float maxOffset = m_viewBounds.max().x - hi.x;
        const float minOffset = m_viewBounds.min().x - lo.x;
        if (minOffset < -0.001f) offset.x = minOffset;
        else if (maxOffset > 0.001f) offset.x = maxOffset;
    }
    if (m_vertical) {
        lo.y += delta.y;
        hi.y += delta.y;
        const float maxOffset = m_viewBounds.max().y - hi.y;
        const float minOffset = m_viewBounds.min().y - lo.y;
        if (maxOffset > 0.001f) offset.y = maxOffset;
        else if (minOffset < -0.001f) offset.y = minOffset;
    }
    return offset;
}

// Needs a living content. An axis that does not scroll keeps its coordinate, so callers may pass a
// full vector, and the boxes are measured again after a move because callers go on using them.
void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
    Vector2 current = m_content->anchoredPosition();
    if (!m_horizontal) position.x = current.x;
    if (!m_vertical) position.y = current.y;
    if (NearlyEqual(position, current)) return;
    m_content->SetAnchoredPosition(position);
    UpdateBounds();
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& eventData) {
    if (eventData.button != PointerButton::Left) return;
    // A press stops a glide at once, even if no drag follows.
    m_velocity = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& eventData) {
    if (eventData.button != PointerButton::Left || !IsScrollActive()) return;
    UpdateBounds();
    // Cursor and content position are remembered at the start, and OnDrag works from these two
    // rather than adding up steps, so rounding and clamping do not build up.
    auto local = RectTransformUtility::ScreenPointToLocalPointInRectangle(*viewRect(), eventData.position);
    m_pointerStartLocalCursor = local ? *local : Vector2{};
    m_contentStartPosition = m_content->anchoredPosition();
    m_dragging = true;
}

void ScrollRect::OnEndDrag(PointerEventData& eventData) {
    if (eventData.button != PointerButton::Left) return;
    // The velocity is kept, which lets LateUpdate carry the content on after release.
    m_dragging = false;
}

void ScrollRect::OnDrag(PointerEventData& eventData) {
    if (!m_dragging || eventData.button != PointerButton::Left || !IsScrollActive()) return;
    auto local = RectTransformUtility::ScreenPointToLocalPointInRectangle(*viewRect(), eventData.position);
    if (!local) return;
    UpdateBounds();
    Vector2 position = m_contentStartPosition + (*local - m_pointerStartLocalCursor);
    // The boxes describe the content where it is now, so the delta is taken from the current
    // position, not from the start of the drag.
    Vector2 offset = CalculateOffset(position - m_content->anchoredPosition());
    position += offset;
    // Adding the offset put the content on the edge; this lets part of the overshoot back in. In a
    // view 100 wide, a drag 40 past the left edge has offset -40 and RubberDelta of about -18, so
    // the content shows about 18 past it.
    if (m_movementType == MovementType::Elastic) {
        if (offset.x != 0) position.x -= RubberDelta(offset.x, m_viewBounds.size().x);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, m_viewBounds.size().y);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnScroll(PointerEventData& eventData) {
    if (!IsScrollActive()) return;
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    Vector2 delta = eventData.scrollDelta;
    delta.y *= -1; // the wheel reports down as positive; the UI has up positive
    // A view with one scrolling axis takes the stronger wheel direction. In a horizontal view a
    // scrollDelta of (0, 1) becomes (-1, 0) and, at sensitivity 10, moves the content 10 to the
    // left.
    if (m_vertical && !m_horizontal) {
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (m_horizontal && !m_vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    if (eventData.IsScrolling()) m_scrolling = true;
    Vector2 position = m_content->anchoredPosition() + delta * m_scrollSensitivity;
    // Only Clamped stops at the edge here; an Elastic view may overshoot and is pulled back by
    // LateUpdate.
    if (m_movementType == MovementType::Clamped) position += CalculateOffset(position - m_content->anchoredPosition());
    SetContentAnchoredPosition(position);
    UpdateBounds();
}

// Runs the motion for one frame: spring or glide when not dragged, speed estimate when dragged,
// then the change report. The boxes are measured first because layout or other code may have moved
// the content since the last frame.
void ScrollRect::LateUpdate() {
    if (!engine::IsAlive(m_content)) return;
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    const float dt = static_cast<float>(Time::unscaledDeltaTime());
    Vector2 offset = CalculateOffset({});
    // A frame without elapsed time moves nothing, and the speed estimate below divides by dt.
    if (dt > 0) {
        if (!m_dragging && (!NearlyEqual(offset, {}) || !NearlyEqual(m_velocity, {}))) {
            Vector2 position = m_content->anchoredPosition();
            for (int axis = 0; axis < 2; ++axis) {
                // Past an edge the spring takes over the axis, with or without inertia, and starts
                // from the glide's speed. The other axis can still glide.
                if (m_movementType == MovementType::Elastic && offset[axis] != 0) {
                    float speed = m_velocity[axis];
                    // Wheel input in this frame makes the spring three times slower, so it does
                    // not fight the wheel.
                    float smoothTime = m_scrolling ? m_elasticity * 3 : m_elasticity;
                    position[axis] = SmoothDamp(m_content->anchoredPosition()[axis],
                                                m_content->anchoredPosition()[axis] + offset[axis], speed, smoothTime,
                                                INFINITY, dt);
                    // Ends the slow tail of the motion; otherwise the speed would shrink for a
                    // long time without reaching zero.
                    if (std::fabs(speed) < 1) speed = 0;
                    m_velocity[axis] = speed;
                } else if (m_inertia) {
                    // The rate is the share of speed left after one second, so the result hardly
                    // depends on the frame rate. With rate 0.25 and dt 0.5 the factor is 0.5: a
                    // speed of 400 drops to 200 and the content moves 100.
                    m_velocity[axis] *= std::pow(m_decelerationRate, dt);
                    if (std::fabs(m_velocity[axis]) < 1) m_velocity[axis] = 0;
                    position[axis] += m_velocity[axis] * dt;
                } else {
                    m_velocity[axis] = 0;
                }
            }
            // The glide may have carried the content past an edge in this step; the offset takes
            // that part back before the position is set.
            if (m_movementType == MovementType::Clamped) {
                offset = CalculateOffset(position - m_content->anchoredPosition());
                position += offset;
            }
            SetContentAnchoredPosition(position);
        }
        if (m_dragging && m_inertia) {
            // Speed since the recorded position, blended in to smooth out uneven pointer movement.
            // With dt 0.02 the weight is 0.2: a move of 10 means 500 per second, and a velocity of
            // 0 rises to 100.
            Vector2 newVelocity = (m_content->anchoredPosition() - m_prevPosition) / dt;
            float t = std::clamp(dt * 10, 0.0f, 1.0f);
            m_velocity = m_velocity + (newVelocity - m_velocity) * t;
        }
    }
    // A change of either box counts too, so resizing the view or content updates the bars and
    // notifies even when the position stays.
    if (!(m_viewBounds == m_prevViewBounds) || !(m_contentBounds == m_prevContentBounds) ||
        !NearlyEqual(m_content->anchoredPosition(), m_prevPosition)) {
        UpdateScrollbars(offset);
        auto keep = SharedFrom<ScrollRect>();
        m_onValueChanged.Invoke(normalizedPosition());
        // Recorded after the listeners, so a listener that sets the scroll position does not cause
        // another event in the next frame.
        UpdatePrevData();
    }
    m_scrolling = false;
}

void ScrollRect::UpdatePrevData() {
    m_prevPosition = engine::IsAlive(m_content) ? m_content->anchoredPosition() : Vector2{};
    m_prevViewBounds = m_viewBounds;
    m_prevContentBounds = m_contentBounds;
}

void ScrollRect::UpdateScrollbars(Vector2 offset) {
    if (m_horizontalScrollbar) {
        float cs = m_contentBounds.size().x;
        // The handle shows the visible share: a view of 100 over content of 400 gives 0.25, and an
        // overshoot of 20 shrinks it to 0.2. Content without size fills the bar.
        m_horizontalScrollbar->SetSize(cs > 0 ? std::clamp((m_viewBounds.size().x - std::fabs(offset.x)) / cs, 0.0f, 1.0f) : 1);
        // Set without notifying, because this view listens to the bar and would otherwise move its
        // content in answer to its own update.
        m_horizontalScrollbar->SetValueWithoutNotify(horizontalNormalizedPosition());
    }
    if (m_verticalScrollbar) {
        float cs = m_contentBounds.size().y;
        m_verticalScrollbar->SetSize(cs > 0 ? std::clamp((m_viewBounds.size().y - std::fabs(offset.y)) / cs, 0.0f, 1.0f) : 1);
        m_verticalScrollbar->SetValueWithoutNotify(verticalNormalizedPosition());
    }
}

float ScrollRect::horizontalNormalizedPosition() {
    // Measured on each read, so the answer is right even if the content moved since the last
    // frame.
    UpdateBounds();
    return scrollmath::NormalizedPosition(m_contentBounds, m_viewBounds, 0);
}

float ScrollRect::verticalNormalizedPosition() {
    UpdateBounds();
    return scrollmath::NormalizedPosition(m_contentBounds, m_viewBounds, 1);
}

Vector2 ScrollRect::normalizedPosition() { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }

void ScrollRect::SetNormalizedPosition(Vector2 v) {
    SetNormalizedPosition(v.x, 0);
    SetNormalizedPosition(v.y, 1);
}

// Places the content so that the given share of its hidden length lies before the view's minimum
// edge. With a view from 0 to 100 and content 400 long starting at 0, 300 is hidden; 0.5 asks for
// a content minimum of -150, so the coordinate drops by 150. Values outside 0 to 1 are not clamped
// and lead past an edge.
void ScrollRect::SetNormalizedPosition(float value, int axis) {
    if (!engine::IsAlive(m_content)) return;
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    const float hidden = (axis == 0 ? m_contentBounds.size().x : m_contentBounds.size().y) -
                         (axis == 0 ? m_viewBounds.size().x : m_viewBounds.size().y);
    const float viewMin = axis == 0 ? m_viewBounds.min().x : m_viewBounds.min().y;
    const float contentMin = axis == 0 ? m_contentBounds.min().x : m_contentBounds.min().y;
    const float targetContentMin = viewMin - value * hidden;
    Vector3 local = m_content->localPosition();
    float& coordinate = axis == 0 ? local.x : local.y;
    const float newCoordinate = coordinate + targetContentMin - contentMin;
    // Differences up to 0.01 are ignored, which also leaves a running glide untouched.
    if (std::fabs(coordinate - newCoordinate) > 0.01f) {
        coordinate = newCoordinate;
        m_content->SetLocalPosition(local);
        // Stops this axis so that an old glide does not carry the content away from the place just
        // set.
        m_velocity[axis] = 0;
        UpdateBounds();
    }
}

} // namespace engine

namespace engine {
namespace {

// The comma expression registers the type while this constant is initialized. The viewport and
// scrollbar fields use the ordinary setters, so setting them by name also requests a new
// measurement when the view is active and has content.
[[maybe_unused]] const bool kRegistered = (ComponentRegistry::Register<ScrollRect>("ScrollRect",
    FieldTable<ScrollRect>()
        .Field("content", &ScrollRect::content, &ScrollRect::SetContent)
        .Field("viewport", &ScrollRect::viewport, &ScrollRect::SetViewport)
        .Field("horizontal", &ScrollRect::horizontal, &ScrollRect::SetHorizontal)
        .Field("vertical", &ScrollRect::vertical, &ScrollRect::SetVertical)
        .Field("movementType", &ScrollRect::movementType, &ScrollRect::SetMovementType)
        .Field("elasticity", &ScrollRect::elasticity, &ScrollRect::SetElasticity)
        .Field("inertia", &ScrollRect::inertia, &ScrollRect::SetInertia)
        .Field("decelerationRate", &ScrollRect::decelerationRate, &ScrollRect::SetDecelerationRate)
        .Field("scrollSensitivity", &ScrollRect::scrollSensitivity, &ScrollRect::SetScrollSensitivity)
        .Field("horizontalScrollbar", &ScrollRect::horizontalScrollbar, &ScrollRect::SetHorizontalScrollbar)
        .Field("verticalScrollbar", &ScrollRect::verticalScrollbar, &ScrollRect::SetVerticalScrollbar)
        .Event("onValueChanged", [](auto& s) -> auto& { return s.onValueChanged(); })), true);

} // namespace
} // namespace engine
