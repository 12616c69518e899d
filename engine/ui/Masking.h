#pragma once
// What the masks (Mask, RectMask2D) above an object leave of it. A mask clips
// the objects below its own, not its own object; masks nest by intersection.
// Rectangles are in world (screen) space, origin at the bottom-left.
#include "engine/core/Math.h"

#include <optional>

namespace engine {

class GameObject;

namespace Masking {

// The part of the screen the enabled masks above `go` leave; none when no mask clips it.
std::optional<Rect> ClipRect(const GameObject& go);
// Whether a screen point falls inside every enabled mask above `go`.
bool AllowsPoint(const GameObject& go, Vector2 screenPoint);

} // namespace Masking
} // namespace engine
