#pragma once
// The records that travel with UI events: a raycast hit, and the pointer
// event data (position, movement, pressed button, press position, scroll,
// drag state and the objects the pointer is pressing, dragging and over).
#include "engine/core/Math.h"
#include "engine/ui/Input.h"

#include <memory>
#include <vector>

namespace engine {

class GameObject;
class BaseRaycaster;

struct RaycastResult {
    std::shared_ptr<GameObject> gameObject;
    std::shared_ptr<BaseRaycaster> module;
    float distance = 0;
    // Draw order of the graphic within its canvas (higher is drawn later, on top).
    int depth = 0;
    int sortingLayer = 0;
    int sortingOrder = 0;
    Vector2 screenPosition;
    // Sibling indexes from the scene root down to the hit object: the draw
    // order across canvases that sort equally.
    std::vector<int> hierarchyPath;

    bool isValid() const { return gameObject != nullptr; }
    void Clear() { *this = RaycastResult{}; }
};

class BaseEventData {
public:
    virtual ~BaseEventData() = default;
    // A handler marks the event used; later handlers may look at it.
    void Use() { m_used = true; }
    bool used() const { return m_used; }
    void Reset() { m_used = false; }

private:
    bool m_used = false;
};

class PointerEventData : public BaseEventData {
public:
    PointerButton button = PointerButton::Left;
    int pointerId = -1; // -1, -2, -3: the left, right and middle mouse buttons
    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    Vector2 scrollDelta;
    bool dragging = false;
    bool useDragThreshold = true;
    bool eligibleForClick = false;
    int clickCount = 0;
    double clickTime = 0;

    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    std::shared_ptr<GameObject> pointerEnter;
    std::shared_ptr<GameObject> pointerPress;     // received the press (or will receive the click)
    std::shared_ptr<GameObject> rawPointerPress;  // what was under the pointer at the press
    std::shared_ptr<GameObject> lastPress;
    std::shared_ptr<GameObject> pointerDrag;      // receives the drag events
    std::vector<std::shared_ptr<GameObject>> hovered;

    bool IsPointerMoving() const { return delta.x * delta.x + delta.y * delta.y > 0; }
    bool IsScrolling() const { return scrollDelta.x * scrollDelta.x + scrollDelta.y * scrollDelta.y > 0; }
};

} // namespace engine
