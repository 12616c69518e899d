/*
 * Keeps a number inside a range and mirrors it in the anchors of the fill and handle rectangles.
 * Value changes go through Set, which clamps, stores, redraws and then tells the listeners if
 * asked to. Pointer input takes the same road: UpdateDrag turns the pointer's place into a 0..1
 * fraction, and SetNormalizedValue maps that onto the range. OnPointerDown leaves m_offset behind
 * for the drags that follow, so a press has to come before them.
 */
#include "engine/ui/controls/Slider.h"

#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

#include <algorithm>
#include <cmath>
#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/UIComponentFields.h"
#include "engine/ui/controls/UIEventFields.h"

namespace engine {

namespace {
// The tolerance grows with the operands: near 1000 it is about 0.001. The tiny floor makes 0 and 0
// count as equal, which the strict comparison would otherwise deny.
bool Approximately(float a, float b) {
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-37f);
}
std::shared_ptr<RectTransform> ParentRect(const std::shared_ptr<RectTransform>& r) {
    return r ? std::dynamic_pointer_cast<RectTransform>(r->parent()) : nullptr;
}
} // namespace

// The result indexes a Vector2: 0 for x, 1 for y.
int Slider::axis() const {
    return m_direction == Direction::LeftToRight || m_direction == Direction::RightToLeft ? 0 : 1;
}

bool Slider::reverseValue() const { return m_direction == Direction::RightToLeft || m_direction == Direction::TopToBottom; }

// The old value is clamped into the new range, and listeners hear of it only if that changes it.
// Set returns early when the value stays, yet its place may move: 5 goes from 0.5 to 0.25 when the
// range 0..10 becomes 0..20. Hence the separate UpdateVisuals.
void Slider::SetMinValue(float v) {
    m_minValue = v;
    Set(m_value, true);
    UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
    m_maxValue = v;
    Set(m_value, true);
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool v) {
    m_wholeNumbers = v;
    Set(m_value, true);
    UpdateVisuals();
}

void Slider::SetDirection(Direction d) {
    m_direction = d;
    UpdateVisuals();
}

// The bounds are sorted first because std::clamp needs low <= high, and minValue may be above
// maxValue.
float Slider::ClampValue(float input) const {
    float v = std::clamp(input, std::min(m_minValue, m_maxValue), std::max(m_minValue, m_maxValue));
    if (m_wholeNumbers) v = std::round(v);
    return v;
}

float Slider::value() const { return m_wholeNumbers ? std::round(m_value) : m_value; }

float Slider::normalizedValue() const {
    // An empty range would divide by zero below. A reversed range works: from 10 to 0, a value of
    // 7.5 gives -2.5 / -10 = 0.25.
    if (Approximately(m_minValue, m_maxValue)) return 0;
    return std::clamp((value() - m_minValue) / (m_maxValue - m_minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float v) { SetValue(m_minValue + (m_maxValue - m_minValue) * std::clamp(v, 0.0f, 1.0f)); }

void Slider::Set(float input, bool notify) {
    float v = ClampValue(input);
    if (m_value == v) return;
    m_value = v;
    UpdateVisuals();
    if (notify) {
        // A listener may drop the last outside reference to this slider, so one is held until
        // Invoke returns.
        auto keep = SharedFrom<Slider>();
        m_onValueChanged.Invoke(v);
    }
}

void Slider::SetFillRect(std::shared_ptr<RectTransform> r) {
    m_fillRect = std::move(r);
    UpdateVisuals();
}

void Slider::SetHandleRect(std::shared_ptr<RectTransform> r) {
    m_handleRect = std::move(r);
    UpdateVisuals();
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    // Brings the stored value into the range quietly; enabling is not a change that listeners
    // should hear about.
    Set(m_value, false);
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    const int a = axis();
    const float n = normalizedValue();
    if (engine::IsAlive(m_fillRect)) {
        // The anchors start out covering the whole parent, and only the slider's axis is narrowed.
        // At n = 0.3 the fill spans 0..0.3, or 0.7..1 when reversed.
        Vector2 amin{0, 0}, amax{1, 1};
        if (reverseValue()) amin[a] = 1 - n;
        else amax[a] = n;
        m_fillRect->SetAnchorMin(amin);
        m_fillRect->SetAnchorMax(amax);
    }
    if (engine::IsAlive(m_handleRect)) {
        Vector2 amin{0, 0}, amax{1, 1};
        amin[a] = amax[a] = reverseValue() ? 1 - n : n;
        m_handleRect->SetAnchorMin(amin);
        m_handleRect->SetAnchorMax(amax);
    }
}

bool Slider::MayDrag(const PointerEventData& eventData) const {
    return IsActive() && IsInteractable() && eventData.button == PointerButton::Left;
}

void Slider::UpdateDrag(const PointerEventData& eventData) {
    // The parent is measured because the handle and fill themselves move with the value.
    auto clickRect = ParentRect(m_handleRect);
    if (!clickRect) clickRect = ParentRect(m_fillRect);
    if (!clickRect) return;
    const int a = axis();
    Rect r = clickRect->rect();
    if (r.size()[a] <= 0) return;
    auto local = RectTransformUtility::ScreenPointToLocalPointInRectangle(*clickRect, eventData.position);
    if (!local) return;
    // Moves the origin to the rectangle's lower corner and takes off the grab offset. With a
    // corner at -100, a size of 200 and no offset, a local 50 becomes 150 / 200 = 0.75, or 0.25
    // when reversed.
    Vector2 cursor = *local - r.position() - m_offset;
    float val = std::clamp(cursor[a] / r.size()[a], 0.0f, 1.0f);
    SetNormalizedValue(reverseValue() ? 1 - val : val);
}

void Slider::OnPointerDown(PointerEventData& eventData) {
    if (!MayDrag(eventData)) return;
    Selectable::OnPointerDown(eventData);
    // Clears the offset of an earlier grab, so a press beside the handle puts the value right at
    // the pointer.
    m_offset = {};
    if (engine::IsAlive(m_handleRect) && ParentRect(m_handleRect) &&
        RectTransformUtility::RectangleContainsScreenPoint(*m_handleRect, eventData.pointerPressRaycast.screenPosition)) {
        // Grabbing the handle keeps it under the pointer where it was grabbed.
        if (auto local = RectTransformUtility::ScreenPointToLocalPointInRectangle(*m_handleRect, eventData.position))
            m_offset = *local;
        return;
    }
    UpdateDrag(eventData);
}

void Slider::OnDrag(PointerEventData& eventData) {
    if (MayDrag(eventData)) UpdateDrag(eventData);
}

// EventSystem turns the threshold back on at each press and calls this just after, so it has to be
// switched off anew each time.
void Slider::OnInitializePotentialDrag(PointerEventData& eventData) { eventData.useDragThreshold = false; }

} // namespace engine

namespace engine {
namespace {

[[maybe_unused]] const bool kRegistered = (ComponentRegistry::Register<Slider>("Slider",
    FieldTable<Slider>()
        .Include(SelectableFields())
        .Field("fillRect", &Slider::fillRect, &Slider::SetFillRect)
        .Field("handleRect", &Slider::handleRect, &Slider::SetHandleRect)
        .Field("direction", &Slider::direction, &Slider::SetDirection)
        .Field("minValue", &Slider::minValue, &Slider::SetMinValue)
        .Field("maxValue", &Slider::maxValue, &Slider::SetMaxValue)
        .Field("wholeNumbers", &Slider::wholeNumbers, &Slider::SetWholeNumbers)
        .Field("value", &Slider::value, &Slider::SetValueWithoutNotify)
        .Event("onValueChanged", [](auto& s) -> auto& { return s.onValueChanged(); })), true);

} // namespace
} // namespace engine
