#pragma once
// EmptyBehaviour: the base of the framework's host components, which do no
// per-frame work of their own and exist to run frame tasks (HTTP requests,
// file transfers) or to block input on a named scene object.
//
//   class HttpBehaviour : public vela::EmptyBehaviour {};
//   auto host = vela::EmptyBehaviour::Create<HttpBehaviour>("HttpBehaviour", true);
//   host->StartFrameTask(Send(request));
#include "engine/core/Behaviour.h"
#include "framework/core/HostObject.h"

#include <concepts>
#include <memory>
#include <string>

namespace vela {

class EmptyBehaviour : public engine::Behaviour {
public:
    // A new scene object called `name` holding one T; with `dontDestroy` it
    // survives scene changes.
    template <class T>
        requires std::derived_from<T, EmptyBehaviour>
    static std::shared_ptr<T> Create(const std::string& name, bool dontDestroy) {
        return detail::MakeHostObject(name, dontDestroy)->AddComponent<T>();
    }

protected:
    EmptyBehaviour() = default;
};

} // namespace vela
