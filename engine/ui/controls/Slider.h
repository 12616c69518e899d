#pragma once
// A value between minValue and maxValue, shown by a fill rectangle that
// stretches from the start to the value and a handle that sits at the value
// (both by their anchors, inside their parents). Pressing or dragging with
// the left button sets the value from the pointer's place along the
// direction; there is no drag threshold, so the value follows at once.
#include "engine/ui/controls/Selectable.h"
#include "engine/ui/controls/UIEvent.h"

namespace engine {

class RectTransform;

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    float minValue() const { return m_minValue; }
    void SetMinValue(float v);
    float maxValue() const { return m_maxValue; }
    void SetMaxValue(float v);
    bool wholeNumbers() const { return m_wholeNumbers; }
    void SetWholeNumbers(bool v);
    Direction direction() const { return m_direction; }
    void SetDirection(Direction d);

    float value() const;
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    // 0..1 between minValue and maxValue.
    float normalizedValue() const;
    void SetNormalizedValue(float v);
    UIEvent<float>& onValueChanged() { return m_onValueChanged; }
    const UIEvent<float>& onValueChanged() const { return m_onValueChanged; }

    std::shared_ptr<RectTransform> fillRect() const { return m_fillRect; }
    void SetFillRect(std::shared_ptr<RectTransform> r);
    std::shared_ptr<RectTransform> handleRect() const { return m_handleRect; }
    void SetHandleRect(std::shared_ptr<RectTransform> r);

    void OnPointerDown(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override;

protected:
    void OnEnable() override;

private:
    void Set(float input, bool notify);
    float ClampValue(float input) const;
    void UpdateVisuals();
    void UpdateDrag(const PointerEventData& eventData);
    bool MayDrag(const PointerEventData& eventData) const;
    int axis() const;
    bool reverseValue() const;

    float m_minValue = 0, m_maxValue = 1;
    bool m_wholeNumbers = false;
    float m_value = 0;
    Direction m_direction = Direction::LeftToRight;
    UIEvent<float> m_onValueChanged;
    std::shared_ptr<RectTransform> m_fillRect;
    std::shared_ptr<RectTransform> m_handleRect;
    Vector2 m_offset;
};

} // namespace engine
