#pragma once
// Lays a rectangle exactly over its parent: no offset, rotation or scale,
// anchors from (0, 0) to (1, 1) and no size delta. Panels cover the UI
// canvas this way, and a panel's background covers the panel.
#include "engine/ui/RectTransform.h"

namespace vela {

inline void CoverParent(engine::RectTransform& rt) {
    rt.SetLocalPosition({0, 0, 0});
    rt.SetLocalRotation({});
    rt.SetLocalScale({1, 1, 1});
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({1, 1});
    rt.SetSizeDelta({0, 0});
    rt.SetAnchoredPosition({0, 0});
}

} // namespace vela
