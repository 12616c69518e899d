#pragma once
// DragEventListener: makes one scene object draggable from code. The event
// system's drag notifications for the object are passed on, untouched, to
// callback lists that anyone can subscribe to.
//
//   auto drag = vela::DragEventListener::GetOrAdd(*card);
//   drag->onDrag.Add(engine::Action<engine::PointerEventData&>::Bind<&Hand::OnCardDrag>(this));
//
// A destroyed listener empties its lists, so its subscribers are dropped.
#include "engine/core/Behaviour.h"
#include "engine/ui/events/EventInterfaces.h"
#include "framework/ui/CallbackList.h"

#include <memory>

namespace engine {
class GameObject;
}

namespace vela {

class DragEventListener : public engine::Behaviour,
                          public engine::IBeginDragHandler,
                          public engine::IDragHandler,
                          public engine::IEndDragHandler {
public:
    using Callbacks = CallbackList<DragEventListener, engine::PointerEventData&>;

    Callbacks onBeginDrag;
    Callbacks onDrag; // each movement during a drag
    Callbacks onEndDrag;

    // The listener on `go`, added when it has none.
    static std::shared_ptr<DragEventListener> GetOrAdd(engine::GameObject& go);

    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;

protected:
    void OnDestroy() override;
};

} // namespace vela
