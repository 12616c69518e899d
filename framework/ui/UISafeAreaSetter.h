#pragma once
// UISafeAreaSetter: stretches its rectangle over its parent less the safe-area
// insets (in design units, from ResolutionAdapter), and follows every screen
// size change from its creation to its destruction.
#include "engine/core/Behaviour.h"

namespace vela {

class UISafeAreaSetter : public engine::Behaviour {
public:
    // Anchors (0, 0)-(1, 1), lower-left offset (left, bottom), upper-right
    // offset (-right, -top).
    void Set();

protected:
    void Awake() override;
    void OnDestroy() override;
};

} // namespace vela
