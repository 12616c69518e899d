#include "engine/ui/controls/Button.h"

namespace engine {

void Button::Press() {
    if (!IsActive() || !IsInteractable()) return;
    auto keep = SharedFrom<Button>(); // a listener may destroy the button
    m_onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button != PointerButton::Left) return;
    Press();
}

} // namespace engine
