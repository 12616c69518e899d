#pragma once
// The maths of scroll views, shared by the engine's scroll view and the
// framework's list views: the content's box as the view sees it, the
// normalized position, the spring step that brings an overshooting content
// back, the rubber band that resists a drag past an edge, and the tolerant
// comparisons they use to decide that nothing moved.
#include "engine/core/Math.h"
#include "engine/ui/Bounds.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace engine {
class RectTransform;
}

namespace engine::scrollmath {

// The content's box in the view's local space, from its world corners. On an
// axis where the view is larger, the box takes the view's size, placed by
// the content's pivot, so a short list sits where its pivot says.
Bounds ContentBoundsInView(const RectTransform& content, const RectTransform& view, const Bounds& viewBounds);

// 0..1 on an axis (0 x, 1 y): how far the view has moved from the content's
// minimum edge. A content no larger than the view reads 0 or 1, never a fraction.
float NormalizedPosition(const Bounds& content, const Bounds& view, int axis);

// True when two positions differ by a squared distance below 1e-10.
inline bool NearlyEqual(Vector2 a, Vector2 b) {
    Vector2 d = a - b;
    return d.x * d.x + d.y * d.y < 1e-10f;
}

// True when two floats differ by less than their magnitude's rounding noise.
inline bool Approximately(float a, float b) {
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), FLT_MIN * 8);
}

// One step of a critically damped spring from `current` toward `target`:
// `velocity` is read and updated, `smoothTime` is roughly the time to reach
// the target, the change is limited to maxSpeed x smoothTime. The result
// never passes the target; when it would, it stops there with no speed.
inline float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2 / smoothTime;
    const float x = omega * dt;
    const float k = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    const float originalTo = target;
    const float maxChange = maxSpeed * smoothTime;
    change = std::clamp(change, -maxChange, maxChange);
    target = current - change;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * k;
    float output = target + (change + temp) * k;
    if ((originalTo - current > 0) == (output > originalTo)) {
        output = originalTo;
        velocity = 0;
    }
    return output;
}

// How far a content dragged `overStretching` past an edge shows stretched:
// it approaches viewSize and never reaches it; the sign follows the drag
// (zero counts as positive).
inline float RubberDelta(float overStretching, float viewSize) {
    const float r = (1 - (1 / ((std::fabs(overStretching) * 0.55f / viewSize) + 1))) * viewSize;
    return overStretching < 0 ? -r : r;
}

} // namespace engine::scrollmath
