/*
 * Applies the stretched layout once on creation and again at each screen size change, reading
 * fresh insets every time.
 */
#include "framework/ui/UISafeAreaSetter.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "framework/ui/ResolutionAdapter.h"

namespace vela {

void UISafeAreaSetter::Awake() {
    ResolutionAdapter::onScreenSizeChanged().Add(engine::Action<>::Bind<&UISafeAreaSetter::Set>(this));
    Set();
}

void UISafeAreaSetter::OnDestroy() {
    ResolutionAdapter::onScreenSizeChanged().Remove(engine::Action<>::Bind<&UISafeAreaSetter::Set>(this));
}

void UISafeAreaSetter::Set() {
    auto go = gameObject();
    if (!go) return;
    auto rt = engine::EnsureRectTransform(*go);
    float top = 0, bottom = 0, left = 0, right = 0;
    ResolutionAdapter::GetSafeEdgeSize_InDesign(top, bottom, left, right);
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({1, 1});
    // Offsets run from the upper-right anchor, so the insets are negated: right 20 and top 44 give
    // (-20, -44).
    rt->SetOffsetMax({-right, -top});
    rt->SetOffsetMin({left, bottom});
}

} // namespace vela
