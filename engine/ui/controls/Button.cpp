/*
 * Turns a left click, or a direct call of Press, into one onClick event, and registers the
 * button's fields and event by name.
 */
#include "engine/ui/controls/Button.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/UIComponentFields.h"
#include "engine/ui/controls/UIEventFields.h"

namespace engine {

void Button::Press() {
    // Both routes meet this test, so code calling Press cannot fire a button that is inactive or
    // not interactable.
    if (!IsActive() || !IsInteractable()) return;
    auto keep = SharedFrom<Button>(); // a listener may destroy the button
    m_onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button != PointerButton::Left) return;
    Press();
}

} // namespace engine

namespace engine {
namespace {

[[maybe_unused]] const bool kRegistered = (ComponentRegistry::Register<Button>("Button",
    FieldTable<Button>()
        .Include(SelectableFields())
        .Event("onClick", [](auto& b) -> auto& { return b.onClick(); })), true);

} // namespace
} // namespace engine
