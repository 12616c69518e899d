#pragma once
// MuteBehaviour: a component that does nothing at creation or per frame; it
// marks a scene object without adding any work to it.
#include "engine/core/Behaviour.h"

namespace vela {

class MuteBehaviour : public engine::Behaviour {
protected:
    void Awake() override {}
    void Update() override {}
};

} // namespace vela
