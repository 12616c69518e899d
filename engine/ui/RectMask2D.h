#pragma once
// Clips what the children of its object show, and where they can be hit, to
// the object's rectangle: the scroll view's viewport, with no graphic needed.
#include "engine/ui/UIBehaviour.h"

namespace engine {

class RectMask2D : public UIBehaviour {
protected:
    void Awake() override;
};

} // namespace engine
