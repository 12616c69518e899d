/*
 * Converts points between screen space and a rectangle's local space through its world matrix, and
 * finds the screen bounds of a rectangle.
 */
#include "engine/ui/RectTransformUtility.h"

#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace engine {

std::optional<Vector2> RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect,
                                                                               Vector2 screenPoint) {
    // Only the plane of the rectangle matters: invert the 2D part of the
    // affine matrix, so a zero depth scale (a flattened object) still maps.
    Matrix4x4 m = rect.localToWorldMatrix();
    const float a = m.m[0][0], b = m.m[0][1], c = m.m[1][0], d = m.m[1][1];
    const float det = a * d - b * c;
    if (det == 0) return std::nullopt;
    const float px = screenPoint.x - m.m[0][3];
    const float py = screenPoint.y - m.m[1][3];
    // Applies the inverse of the 2x2 part after removing the translation. With scale 2 and
    // translation 100 on both axes, screen x 120 gives px 20 and det 4, so local x is 10.
    return Vector2{(d * px - b * py) / det, (a * py - c * px) / det};
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint) {
    auto local = ScreenPointToLocalPointInRectangle(rect, screenPoint);
    // Testing in local space takes the object's scale into account; a rectangle that cannot be
    // inverted contains no point.
    return local && rect.rect().Contains(*local);
}

Vector2 RectTransformUtility::LocalPointToScreenPoint(const RectTransform& rect, Vector2 localPoint) {
    return rect.localToWorldMatrix().MultiplyPoint(localPoint).xy();
}

Rect RectTransformUtility::WorldRect(const RectTransform& rect) {
    auto c = rect.GetWorldCorners();
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    // A negative scale swaps the corners, so the bounds come from all four and the width and
    // height stay non-negative.
    for (auto& v : c) {
        x0 = std::min(x0, v.x);
        x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y);
        y1 = std::max(y1, v.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace engine
