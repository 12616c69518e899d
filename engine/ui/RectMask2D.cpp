/*
 * Ensures a RectTransform on Awake, since Masking skips masks without one.
 */
#include "engine/ui/RectMask2D.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

void RectMask2D::Awake() {
    if (auto go = gameObject()) EnsureRectTransform(*go);
}

} // namespace engine
