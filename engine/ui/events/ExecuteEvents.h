#pragma once
// Sends one event to the handlers of an object, or to the nearest object up
// the hierarchy that has a handler. Only alive, active and enabled handlers
// receive events; handlers of one object run in component order, over a
// snapshot (a handler may add or remove components).
//
//   ExecuteEvents::Execute<IPointerClickHandler>(go, data, &IPointerClickHandler::OnPointerClick);
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/detail/SafeCall.h"

#include <memory>
#include <vector>

namespace engine {

class ExecuteEvents {
public:
    template <class H>
    static bool CanHandle(const std::shared_ptr<Component>& c) {
        if (!c || !c->IsAlive() || !dynamic_cast<H*>(c.get())) return false;
        auto* b = dynamic_cast<Behaviour*>(c.get());
        return b ? b->isActiveAndEnabled() : (c->gameObject() && c->gameObject()->activeInHierarchy());
    }

    template <class H>
    static bool CanHandleEvent(const std::shared_ptr<GameObject>& go) {
        if (!go || !go->IsAlive()) return false;
        for (auto& c : go->components())
            if (CanHandle<H>(c)) return true;
        return false;
    }

    // Calls `fn` on every handler of `go`; true when there was one.
    template <class H, class D>
    static bool Execute(const std::shared_ptr<GameObject>& go, D& data, void (H::*fn)(D&)) {
        if (!go || !go->IsAlive()) return false;
        auto keep = go;
        auto components = go->components();
        bool handled = false;
        for (auto& c : components) {
            if (!CanHandle<H>(c)) continue;
            handled = true;
            H* h = dynamic_cast<H*>(c.get());
            detail::SafeCall([&] { (h->*fn)(data); }, "UI event handler");
        }
        return handled;
    }

    // The nearest object at or above `root` with a handler of kind H.
    template <class H>
    static std::shared_ptr<GameObject> GetEventHandler(const std::shared_ptr<GameObject>& root) {
        if (!root) return nullptr;
        for (auto t = root->transform(); t; t = t->parent()) {
            auto go = t->gameObject();
            if (CanHandleEvent<H>(go)) return go;
        }
        return nullptr;
    }

    // Sends to the nearest handler up the hierarchy; returns the object that handled it.
    template <class H, class D>
    static std::shared_ptr<GameObject> ExecuteHierarchy(const std::shared_ptr<GameObject>& root, D& data,
                                                        void (H::*fn)(D&)) {
        auto handler = GetEventHandler<H>(root);
        if (handler) Execute<H>(handler, data, fn);
        return handler;
    }
};

} // namespace engine
