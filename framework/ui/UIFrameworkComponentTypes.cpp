#include "framework/ui/UIFrameworkComponentTypes.h"

#include "engine/assets/ComponentRegistry.h"
#include "framework/ui/BgAdapter.h"
#include "framework/ui/DragEventListener.h"
#include "framework/ui/PointerEventListener.h"
#include "framework/ui/PreferredSizeFitter.h"
#include "framework/ui/UISafeAreaSetter.h"

namespace vela {

void RegisterUIFrameworkComponentTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    using R = engine::ComponentRegistry;
    R::Register<UISafeAreaSetter>("UISafeAreaSetter");
    R::Register<BgAdapter>(
        "BgAdapter",
        [](BgAdapter& b, const engine::TemplateValue& f) {
            int type = 0;
            if (f.Read("adType", type)) b.adType = static_cast<BgAdapter::Type>(type);
        },
        [](const BgAdapter& b, engine::TemplateWriter& f) { f.Set("adType", static_cast<int>(b.adType)); });
    R::Register<PointerEventListener>("PointerEventListener");
    R::Register<DragEventListener>("DragEventListener");
    R::Register<PreferredSizeFitter>("PreferredSizeFitter");
}

namespace {
// The framework library registers its components when it is loaded.
[[maybe_unused]] const bool kRegisteredAtLoad = (RegisterUIFrameworkComponentTypes(), true);
} // namespace

} // namespace vela
