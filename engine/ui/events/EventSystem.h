#pragma once
// Turns the pointer into UI events. Once per frame, in the frame loop's input
// phase, the current event system (the first one enabled) raycasts the
// pointer position through every raycaster and sends, like a desktop mouse
// with three buttons:
//   press:   selection change, pointer down to the nearest down handler up
//            the hierarchy (the click target is the nearest click handler
//            when none takes the down), potential drag to the nearest drag
//            handler
//   release: pointer up to the pressed object; a click when the release is
//            over the same click target and no drag started; drop; end drag
//   move:    pointer exit and enter along the hierarchy; a drag begins once
//            the pointer has moved pixelDragThreshold (10) pixels from the
//            press, after which the pressed object gets its pointer up and no
//            click, and the drag handler gets a drag event per movement
//   wheel:   scroll to the nearest scroll handler over the pointer
// Hits are ordered topmost first: by sorting layer, then sorting order, then
// draw order (hierarchy, later drawn on top).
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/events/EventData.h"

#include <map>
#include <memory>
#include <vector>

namespace engine {

class EventSystem : public UIBehaviour {
public:
    static std::shared_ptr<EventSystem> current();

    int pixelDragThreshold() const { return m_pixelDragThreshold; }
    void SetPixelDragThreshold(int pixels) { m_pixelDragThreshold = pixels < 0 ? 0 : pixels; }

    std::shared_ptr<GameObject> currentSelectedGameObject() const;
    // Sends deselect to the old and select to the new selection.
    void SetSelectedGameObject(const std::shared_ptr<GameObject>& selected);
    bool alreadySelecting() const { return m_selectionGuard; }

    // Every hit at eventData.position, topmost first.
    std::vector<RaycastResult> RaycastAll(const PointerEventData& eventData) const;
    // True when the pointer is over an object that takes hits.
    bool IsPointerOverGameObject() const;
    // The event data of a mouse button as of the last processed frame.
    const PointerEventData* GetPointerEventData(PointerButton button) const;

    // Handles this frame's input; the frame loop calls it for the current event system.
    void Process();

    // Topmost first.
    static bool RaycastComparer(const RaycastResult& a, const RaycastResult& b);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void ProcessPress(PointerEventData& data, bool pressed, bool released);
    void ProcessMove(PointerEventData& data);
    void ProcessDrag(PointerEventData& data);
    void HandlePointerExitAndEnter(PointerEventData& data, const std::shared_ptr<GameObject>& newEnterTarget);
    void DeselectIfSelectionChanged(const std::shared_ptr<GameObject>& currentOverGo);
    static void ForgetDeadObjects(PointerEventData& data);

    int m_pixelDragThreshold = 10;
    std::shared_ptr<GameObject> m_currentSelected;
    bool m_selectionGuard = false;
    std::map<PointerButton, PointerEventData> m_pointers;
    bool m_hasPosition = false;
};

} // namespace engine
