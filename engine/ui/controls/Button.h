#pragma once
// A push button: a left click while the button is active and interactable
// invokes onClick.
#include "engine/ui/controls/Selectable.h"
#include "engine/ui/controls/UIEvent.h"

namespace engine {

class Button : public Selectable, public IPointerClickHandler {
public:
    UIEvent<>& onClick() { return m_onClick; }
    const UIEvent<>& onClick() const { return m_onClick; }
    // What a click does, without the pointer.
    void Press();

    void OnPointerClick(PointerEventData& eventData) override;

private:
    UIEvent<> m_onClick;
};

} // namespace engine
