/*
 * Turns presses, held presses and drags into a clamped, optionally stepped value, and shows that
 * value by placing a handle's anchors inside its parent. Pointer handlers lead to PageTowards or
 * UpdateDrag, and both go through Set, the one place that writes m_value; it redraws the handle
 * and then tells the listeners. Paging and dragging exclude each other through
 * m_pointerDownAndNotDragging, which a press sets and the start of a drag clears. The handle's
 * parent is the track, so without a handle under a RectTransform a drag does nothing.
 */
#include "engine/ui/controls/Scrollbar.h"

#include "engine/core/Time.h"
#include "engine/ui/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

#include <algorithm>
#include <cmath>
#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/UIComponentFields.h"
#include "engine/ui/controls/UIEventFields.h"

namespace engine {

namespace {
std::shared_ptr<RectTransform> ParentRect(const std::shared_ptr<RectTransform>& r) {
    return r ? std::dynamic_pointer_cast<RectTransform>(r->parent()) : nullptr;
}
} // namespace

// The result also indexes a Vector2: 0 is x, 1 is y.
int Scrollbar::axis() const {
    return m_direction == Direction::LeftToRight || m_direction == Direction::RightToLeft ? 0 : 1;
}

bool Scrollbar::reverseValue() const {
    return m_direction == Direction::RightToLeft || m_direction == Direction::TopToBottom;
}

// m_value keeps the unsnapped number and the rounding happens on each read. With 5 steps a stored
// 0.3 gives round(1.2) / 4 = 0.25. The test for more than 1 step also keeps the divisor from being
// zero.
float Scrollbar::value() const {
    float v = m_value;
    if (m_numberOfSteps > 1) v = std::round(v * (m_numberOfSteps - 1)) / (m_numberOfSteps - 1);
    return v;
}

void Scrollbar::Set(float input, bool notify) {
    float before = value();
    m_value = std::clamp(input, 0.0f, 1.0f);
    // Compares snapped values, so a drag that stays within one step updates m_value but neither
    // redraws nor notifies.
    if (before == value()) return;
    UpdateVisuals();
    if (notify) {
        // A listener may drop the last outside reference to this scrollbar; the local pointer
        // keeps it alive until Invoke returns.
        auto keep = SharedFrom<Scrollbar>();
        m_onValueChanged.Invoke(value());
    }
}

void Scrollbar::SetSize(float s) {
    m_size = std::clamp(s, 0.0f, 1.0f);
    UpdateVisuals();
}

void Scrollbar::SetNumberOfSteps(int n) {
    m_numberOfSteps = std::max(0, n);
    Set(m_value, true);
    UpdateVisuals();
}

void Scrollbar::SetDirection(Direction d) {
    m_direction = d;
    UpdateVisuals();
}

void Scrollbar::SetHandleRect(std::shared_ptr<RectTransform> r) {
    m_handleRect = std::move(r);
    UpdateVisuals();
}

void Scrollbar::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

void Scrollbar::UpdateVisuals() {
    if (!engine::IsAlive(m_handleRect)) return;
    const int a = axis();
    Vector2 amin{0, 0}, amax{1, 1};
    // The handle can travel only the part of the track it doesn't cover. With size 0.2 and value
    // 0.25 the movement is 0.25 * 0.8 = 0.2, giving anchors 0.2 to 0.4, or 0.6 to 0.8 when
    // reversed. The other axis stays stretched from 0 to 1.
    const float movement = std::clamp(value(), 0.0f, 1.0f) * (1 - m_size);
    if (reverseValue()) {
        amin[a] = 1 - movement - m_size;
        amax[a] = 1 - movement;
    } else {
        amin[a] = movement;
        amax[a] = movement + m_size;
    }
    m_handleRect->SetAnchorMin(amin);
    m_handleRect->SetAnchorMax(amax);
}

bool Scrollbar::MayDrag(const PointerEventData& eventData) const {
    return IsActive() && IsInteractable() && eventData.button == PointerButton::Left;
}

void Scrollbar::UpdateDrag(const PointerEventData& eventData) {
    auto container = ParentRect(m_handleRect);
    if (!container) return;
    auto local = RectTransformUtility::ScreenPointToLocalPointInRectangle(*container, eventData.position);
    if (!local) return;
    Rect cr = container->rect();
    // Measured from the track's minimum corner. Taking off m_offset keeps the grabbed point of the
    // handle under the pointer.
    Vector2 handleCenter = *local - m_offset - cr.position();
    // Subtracting sizeDelta leaves the span set by the anchors, without any extra padding on the
    // handle. On a 200 wide track with size 0.2 that span is 40, so a centre at 100 gives a corner
    // at 80, and 80 / 160 is value 0.5.
    Vector2 handleCorner = handleCenter - (m_handleRect->rect().size() - m_handleRect->sizeDelta()) * 0.5f;
    const float parentSize = axis() == 0 ? cr.width : cr.height;
    const float remaining = parentSize * (1 - m_size);
    // At size 1 the handle fills the track and there is no travel to divide by, so the value stays
    // as it is.
    if (remaining <= 0) return;
    switch (m_direction) {
    case Direction::LeftToRight: SetValue(handleCorner.x / remaining); break;
    case Direction::RightToLeft: SetValue(1 - handleCorner.x / remaining); break;
    case Direction::BottomToTop: SetValue(handleCorner.y / remaining); break;
    case Direction::TopToBottom: SetValue(1 - handleCorner.y / remaining); break;
    }
}

void Scrollbar::PageTowards(Vector2 screenPoint) {
    if (!engine::IsAlive(m_handleRect)) return;
    // Ends the paging of a held press: once the handle has arrived under the pointer, further
    // calls change nothing.
    if (RectTransformUtility::RectangleContainsScreenPoint(*m_handleRect, screenPoint)) return;
    auto local = RectTransformUtility::ScreenPointToLocalPointInRectangle(*m_handleRect, screenPoint);
    if (!local) return;
    const float coordinate = axis() == 0 ? local->x : local->y;
    // The coordinate is in the handle's own space, so its sign tells on which side of the pivot
    // the pointer lies. Left to right, a pointer before the handle takes value 0.5 with size 0.2
    // down to 0.3; a reversed direction raises it to 0.7 instead.
    const float change = coordinate < 0 ? m_size : -m_size;
    SetValue(value() + (reverseValue() ? change : -change));
}

void Scrollbar::OnPointerDown(PointerEventData& eventData) {
    if (!MayDrag(eventData)) return;
    Selectable::OnPointerDown(eventData);
    m_pointerDownAndNotDragging = true;
    m_pressFrame = Time::frameCount();
    PageTowards(eventData.position);
}

void Scrollbar::OnPointerUp(PointerEventData& eventData) {
    m_pointerDownAndNotDragging = false;
    Selectable::OnPointerUp(eventData);
}

void Scrollbar::Update() {
    // OnPointerDown has already paged in the press frame, so repeating starts one frame later and
    // a short click doesn't page twice.
    if (!m_pointerDownAndNotDragging || Time::frameCount() == m_pressFrame) return;
    if (Input::GetMouseButton(PointerButton::Left)) PageTowards(Input::mousePosition());
}

void Scrollbar::OnBeginDrag(PointerEventData& eventData) {
    // Cleared before the checks, so held paging can't compete with the drag for the value.
    m_pointerDownAndNotDragging = false;
    if (!MayDrag(eventData) || !ParentRect(m_handleRect)) return;
    // A press outside the handle leaves a zero offset, which centres the handle on the pointer.
    // Inside it, the offset comes from the press position rather than the current one, so movement
    // before the drag began isn't lost.
    m_offset = {};
    if (RectTransformUtility::RectangleContainsScreenPoint(*m_handleRect, eventData.pressPosition)) {
        if (auto local = RectTransformUtility::ScreenPointToLocalPointInRectangle(*m_handleRect, eventData.pressPosition))
            m_offset = *local - m_handleRect->rect().center();
    }
}

void Scrollbar::OnDrag(PointerEventData& eventData) {
    if (MayDrag(eventData)) UpdateDrag(eventData);
}

// Lets the drag begin without the pointer first having to cover the threshold distance.
void Scrollbar::OnInitializePotentialDrag(PointerEventData& eventData) { eventData.useDragThreshold = false; }

} // namespace engine

namespace engine {
namespace {

// Registration runs during static initialisation, and the comma expression supplies the bool. The
// value entry writes through SetValueWithoutNotify, so filling in the fields doesn't call value
// listeners.
[[maybe_unused]] const bool kRegistered = (ComponentRegistry::Register<Scrollbar>("Scrollbar",
    FieldTable<Scrollbar>()
        .Include(SelectableFields())
        .Field("handleRect", &Scrollbar::handleRect, &Scrollbar::SetHandleRect)
        .Field("direction", &Scrollbar::direction, &Scrollbar::SetDirection)
        .Field("size", &Scrollbar::size, &Scrollbar::SetSize)
        .Field("numberOfSteps", &Scrollbar::numberOfSteps, &Scrollbar::SetNumberOfSteps)
        .Field("value", &Scrollbar::value, &Scrollbar::SetValueWithoutNotify)
        .Event("onValueChanged", [](auto& s) -> auto& { return s.onValueChanged(); })), true);

} // namespace
} // namespace engine
