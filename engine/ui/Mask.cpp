/*
 * Gives the mask's object a RectTransform on Awake, as clipping needs one.
 */
#include "engine/ui/Mask.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

void Mask::Awake() {
    if (auto go = gameObject()) EnsureRectTransform(*go);
}

} // namespace engine
