/*
 * Compares a background's size with its parent's rectangle and turns a side that falls short into
 * an enlargement factor, with 0 for a side that already reaches. One factor is applied to both
 * sides, so the background keeps its proportions.
 */
#include "framework/ui/BgAdapter.h"

#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace vela {

void BgAdapter::Adapt() {
    auto rt = std::dynamic_pointer_cast<engine::RectTransform>(transform());
    auto parent = rt ? std::dynamic_pointer_cast<engine::RectTransform>(rt->parent()) : nullptr;
    if (!rt || !parent) return;

    const engine::Vector2 size = rt->sizeDelta();
    const float w = size.x, h = size.y;
    const engine::Rect parentRect = parent->rect();
    const float pw = parentRect.width, ph = parentRect.height;
    const float y = rt->localPosition().y;
    // A side of no length cannot be scaled up to anything; only the width
    // matters to OnlyWeight.
    if (!(w > 0)) return;
    if (adType != Type::OnlyWeight && !(h > 0)) return;

    const float widthFactor = w < pw ? pw / w : 0;
    switch (adType) {
    case Type::Normal: {
        const float room = ph - y;
        const float heightFactor = h < room ? room / h : 0;
        if (widthFactor > 0 || heightFactor > 0) {
            // The larger factor covers both sides: 100 by 100 at y 0 in a 200 by 150 parent gives
            // 2 and 1.5, so the scale is 2.
            const float s = std::max(widthFactor, heightFactor);
            rt->SetLocalScale({s, s, 0});
        }
        break;
    }
    case Type::Half: {
        const float room = ph * 0.5f - y;
        const float heightFactor = h < room ? room / h : 0;
        if (widthFactor > 0 || heightFactor > 0) {
            // Here too the larger factor wins: 100 by 50 at y 0 in a 200 by 300 parent gives 2 and
            // 3, so the size becomes 300 by 150.
            if (widthFactor > heightFactor)
                rt->SetSizeDelta({pw, h * widthFactor});
            else
                rt->SetSizeDelta({w * heightFactor, room});
        }
        break;
    }
    case Type::OnlyWeight:
        if (widthFactor > 0) rt->SetLocalScale({widthFactor, widthFactor, 0});
        break;
    default:
        break;
    }
}

} // namespace vela
