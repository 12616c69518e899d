#pragma once
// Screen points and rectangles. UI canvases render as screen-space overlays,
// so world space is screen space in pixels (origin at the bottom-left) and no
// camera is involved.
#include "engine/core/Math.h"

#include <optional>

namespace engine {

class RectTransform;

class RectTransformUtility {
public:
    // The screen point in the rectangle's local space (pivot at the origin);
    // none when the rectangle is scaled to nothing and cannot be inverted.
    static std::optional<Vector2> ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint);
    // Whether the screen point falls inside the rectangle (edges: min inclusive, max exclusive).
    static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint);
    // World (screen) position of a point given in the rectangle's local space.
    static Vector2 LocalPointToScreenPoint(const RectTransform& rect, Vector2 localPoint);
    // The screen rectangle that the rectangle's world corners span.
    static Rect WorldRect(const RectTransform& rect);
};

} // namespace engine
