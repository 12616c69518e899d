#pragma once
// UpdateBehaviour: the base of the framework's per-frame hooks. A service makes
// its own small subclass on a named scene object and adds callbacks to
// `onUpdate`, which run once per frame in the Update phase.
//
//   class UIManagerUpdater : public vela::UpdateBehaviour {};
//   auto hook = vela::UpdateBehaviour::Create<UIManagerUpdater>("UIManagerUpdater", true);
//   hook->onUpdate.Add(engine::Action<>::Bind<&UIManager::OnFrame>(this));
#include "engine/core/Behaviour.h"
#include "framework/core/AtomicListenerList.h"
#include "framework/core/HostObject.h"

#include <concepts>
#include <memory>
#include <string>

namespace vela {

class UpdateBehaviour : public engine::Behaviour {
public:
    // Run every frame while the component is enabled and its object active.
    AtomicListenerList<> onUpdate;
    // Registered and cleared like onUpdate; no frame phase runs these.
    AtomicListenerList<> onGUI;

    // Empties both lists.
    void ClearEvents();

    // A new scene object called `name` holding one T; with `dontDestroy` it
    // survives scene changes.
    template <class T>
        requires std::derived_from<T, UpdateBehaviour>
    static std::shared_ptr<T> Create(const std::string& name, bool dontDestroy) {
        return detail::MakeHostObject(name, dontDestroy)->AddComponent<T>();
    }

protected:
    UpdateBehaviour() = default;
    void Update() override;
    void OnDestroy() override;
};

} // namespace vela
