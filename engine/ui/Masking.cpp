/*
 * Works out which part of the screen the masks above an object leave visible. ClipRect climbs from
 * the parent to the root and intersects the world rectangles of enabled masks; AllowsPoint tests a
 * point against the result.
 */
#include "engine/ui/Masking.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

#include <algorithm>

namespace engine::Masking {

namespace {

bool HasEnabledMask(const GameObject& go) {
    for (auto& c : go.components()) {
        auto* mask = dynamic_cast<const Mask*>(c.get());
        auto* rectMask = dynamic_cast<const RectMask2D*>(c.get());
        if ((mask && mask->isActiveAndEnabled()) || (rectMask && rectMask->isActiveAndEnabled())) return true;
    }
    return false;
}

Rect Intersect(Rect a, Rect b) {
    float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    // Rectangles that do not overlap give zero size, not a negative one: x ranges 0 to 10 and 20
    // to 30 give x 20, width 0.
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

} // namespace

std::optional<Rect> ClipRect(const GameObject& go) {
    std::optional<Rect> clip;
    for (auto t = go.transform()->parent(); t; t = t->parent()) {
        auto above = t->gameObject();
        auto rt = std::dynamic_pointer_cast<RectTransform>(t);
        if (!above || !rt || !HasEnabledMask(*above)) continue;
        Rect r = RectTransformUtility::WorldRect(*rt);
        clip = clip ? Intersect(*clip, r) : r;
    }
    // An empty optional means unclipped, whereas a zero-size rectangle means that nothing is left.
    return clip;
}

bool AllowsPoint(const GameObject& go, Vector2 screenPoint) {
    auto clip = ClipRect(go);
    return !clip || clip->Contains(screenPoint);
}

} // namespace engine::Masking
