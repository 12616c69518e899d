#pragma once
// PointerEventListener: makes one scene object clickable from code. The event
// system's pointer notifications for the object are passed on, untouched, to
// callback lists that anyone can subscribe to.
//
//   vela::PointerEventListener::GetOrAdd(*icon)->onPointerClick.Add(
//       engine::Action<engine::PointerEventData&>::Bind<&Bag::OnIconClick>(this));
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

class PointerEventListener : public engine::Behaviour,
                             public engine::IInitializePotentialDragHandler,
                             public engine::IPointerClickHandler,
                             public engine::IPointerDownHandler,
                             public engine::IPointerEnterHandler,
                             public engine::IPointerExitHandler,
                             public engine::IPointerUpHandler {
public:
    using Callbacks = CallbackList<PointerEventListener, engine::PointerEventData&>;

    Callbacks onInitializePotentialDrag; // a press that may turn into a drag
    Callbacks onPointerClick;
    Callbacks onPointerDown;
    Callbacks onPointerEnter;
    Callbacks onPointerExit;
    Callbacks onPointerUp;

    // The listener on `go`, added when it has none.
    static std::shared_ptr<PointerEventListener> GetOrAdd(engine::GameObject& go);

    void OnInitializePotentialDrag(engine::PointerEventData& eventData) override;
    void OnPointerClick(engine::PointerEventData& eventData) override;
    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerEnter(engine::PointerEventData& eventData) override;
    void OnPointerExit(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;

protected:
    void OnDestroy() override;
};

} // namespace vela
