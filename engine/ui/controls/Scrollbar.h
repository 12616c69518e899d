#pragma once
// A scroll position 0..1 shown by a handle that takes `size` (0..1) of its
// container along the direction. Dragging the handle moves the value;
// pressing the container beside the handle pages by `size` toward the
// pointer at once and then every frame while held. With numberOfSteps above
// 1 the value snaps to that many evenly spaced steps.
#include "engine/ui/controls/Selectable.h"
#include "engine/ui/controls/UIEvent.h"

#include <cstdint>

namespace engine {

class RectTransform;

class Scrollbar : public Selectable,
                  public IBeginDragHandler,
                  public IDragHandler,
                  public IInitializePotentialDragHandler {
public:
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    float value() const;
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float size() const { return m_size; }
    void SetSize(float s);
    int numberOfSteps() const { return m_numberOfSteps; }
    void SetNumberOfSteps(int n);
    Direction direction() const { return m_direction; }
    void SetDirection(Direction d);
    UIEvent<float>& onValueChanged() { return m_onValueChanged; }
    const UIEvent<float>& onValueChanged() const { return m_onValueChanged; }

    std::shared_ptr<RectTransform> handleRect() const { return m_handleRect; }
    void SetHandleRect(std::shared_ptr<RectTransform> r);

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override;

protected:
    void OnEnable() override;
    void Update() override;

private:
    void Set(float input, bool notify);
    void UpdateVisuals();
    void UpdateDrag(const PointerEventData& eventData);
    void PageTowards(Vector2 screenPoint);
    bool MayDrag(const PointerEventData& eventData) const;
    int axis() const;
    bool reverseValue() const;

    float m_value = 0;
    float m_size = 0.2f;
    int m_numberOfSteps = 0;
    Direction m_direction = Direction::LeftToRight;
    UIEvent<float> m_onValueChanged;
    std::shared_ptr<RectTransform> m_handleRect;
    Vector2 m_offset;
    bool m_pointerDownAndNotDragging = false;
    int64_t m_pressFrame = -1;
};

} // namespace engine
