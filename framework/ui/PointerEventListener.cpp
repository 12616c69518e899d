/*
 * Relays pointer notifications for one scene object to the matching callback list. Each handler
 * follows the same pattern: it checks that the listener is alive and that the list has
 * subscribers, then raises it with the event data it was given. The lists are independent, so a
 * subscriber to one hears nothing of the others.
 */
#include "framework/ui/PointerEventListener.h"

#include "framework/core/SceneObjectExtension.h"

namespace vela {

std::shared_ptr<PointerEventListener> PointerEventListener::GetOrAdd(engine::GameObject& go) {
    return SceneObjectExtension::GetOrAddComponent<PointerEventListener>(go);
}

void PointerEventListener::OnInitializePotentialDrag(engine::PointerEventData& eventData) {
    if (IsAlive() && !onInitializePotentialDrag.Empty()) onInitializePotentialDrag.Raise(eventData);
}
void PointerEventListener::OnPointerClick(engine::PointerEventData& eventData) {
    if (IsAlive() && !onPointerClick.Empty()) onPointerClick.Raise(eventData);
}
void PointerEventListener::OnPointerDown(engine::PointerEventData& eventData) {
    if (IsAlive() && !onPointerDown.Empty()) onPointerDown.Raise(eventData);
}
void PointerEventListener::OnPointerEnter(engine::PointerEventData& eventData) {
    if (IsAlive() && !onPointerEnter.Empty()) onPointerEnter.Raise(eventData);
}
void PointerEventListener::OnPointerExit(engine::PointerEventData& eventData) {
    if (IsAlive() && !onPointerExit.Empty()) onPointerExit.Raise(eventData);
}
void PointerEventListener::OnPointerUp(engine::PointerEventData& eventData) {
    if (IsAlive() && !onPointerUp.Empty()) onPointerUp.Raise(eventData);
}

// Each list has to be emptied here; a newly added list needs its own line, or its subscribers
// would stay after destruction.
void PointerEventListener::OnDestroy() {
    onInitializePotentialDrag.Clear();
    onPointerClick.Clear();
    onPointerDown.Clear();
    onPointerEnter.Clear();
    onPointerExit.Clear();
    onPointerUp.Clear();
}

} // namespace vela
