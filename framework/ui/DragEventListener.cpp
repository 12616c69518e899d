/*
 * Relays the event system's drag notifications to the matching callback lists while the listener
 * is alive. An empty list is not raised, and the event data goes on by reference, so subscribers
 * share one object.
 */
#include "framework/ui/DragEventListener.h"

#include "framework/core/SceneObjectExtension.h"

namespace vela {

std::shared_ptr<DragEventListener> DragEventListener::GetOrAdd(engine::GameObject& go) {
    return SceneObjectExtension::GetOrAddComponent<DragEventListener>(go);
}

void DragEventListener::OnBeginDrag(engine::PointerEventData& eventData) {
    if (IsAlive() && !onBeginDrag.Empty()) onBeginDrag.Raise(eventData);
}
void DragEventListener::OnDrag(engine::PointerEventData& eventData) {
    if (IsAlive() && !onDrag.Empty()) onDrag.Raise(eventData);
}
void DragEventListener::OnEndDrag(engine::PointerEventData& eventData) {
    if (IsAlive() && !onEndDrag.Empty()) onEndDrag.Raise(eventData);
}

// Clearing drops the subscribers' callbacks along with the component.
void DragEventListener::OnDestroy() {
    onBeginDrag.Clear();
    onDrag.Clear();
    onEndDrag.Clear();
}

} // namespace vela
