/*
 * Measures scroll content in the view's local space and turns the two boxes into a scroll
 * fraction. The box from ContentBoundsInView is what NormalizedPosition expects as its content
 * argument.
 */
#include "engine/ui/controls/ScrollMath.h"

#include "engine/ui/RectTransform.h"

namespace engine::scrollmath {

namespace {
float On(Vector3 v, int axis) { return axis == 0 ? v.x : v.y; }
} // namespace

Bounds ContentBoundsInView(const RectTransform& content, const RectTransform& view, const Bounds& viewBounds) {
    const Matrix4x4 toView = view.worldToLocalMatrix();
    Vector3 lo{FLT_MAX, FLT_MAX, FLT_MAX}, hi{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (const Vector3& corner : content.GetWorldCorners()) {
        const Vector3 v = toView.MultiplyPoint(corner);
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    Bounds box(lo, {});
    box.Encapsulate(hi);
    Vector3 size = box.size();
    const Vector2 pivot = content.pivot();
    const Vector3 excess = viewBounds.size() - size;
    // With a view 100 high, content 60 high and pivot y 1, the excess is 40 and the centre drops
    // by 20, so the top edge stays put while the box grows downward to 100.
    if (excess.x > 0) {
        box.center.x -= excess.x * (pivot.x - 0.5f);
        size.x = viewBounds.size().x;
    }
    if (excess.y > 0) {
        box.center.y -= excess.y * (pivot.y - 0.5f);
        size.y = viewBounds.size().y;
    }
    box.SetSize(size);
    return box;
}

float NormalizedPosition(const Bounds& content, const Bounds& view, int axis) {
    const float contentSize = On(content.size(), axis), viewSize = On(view.size(), axis);
    const float viewMin = On(view.min(), axis), contentMin = On(content.min(), axis);
    // This also keeps the division below away from zero. With content 300, view 100 and minimum
    // edges 50 apart, the result is 50 / 200 = 0.25.
    if (contentSize <= viewSize || Approximately(contentSize, viewSize)) return viewMin > contentMin ? 1 : 0;
    return (viewMin - contentMin) / (contentSize - viewSize);
}

} // namespace engine::scrollmath
