/*
 * Queues a layout rebuild when a hand-set size, the priority or the ignore flag changes, and
 * registers those settings by name. Each registered field pairs a getter with its setter instead
 * of the raw member, because the setters are what call SetDirty.
 */
#include "engine/ui/layout/LayoutElement.h"

#include "engine/core/GameObject.h"
#include "engine/ui/layout/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"
#include "engine/assets/ComponentRegistry.h"

namespace engine {

void LayoutElement::SetDirty() {
    auto go = gameObject();
    // Only the object's state is tested, not whether this component is enabled, so OnDisable on a
    // still active object queues the rebuild that stops counting these sizes.
    if (!go || !go->IsAlive() || !go->activeInHierarchy()) return;
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

} // namespace engine

namespace engine {
namespace {

[[maybe_unused]] const bool kRegistered = (ComponentRegistry::Register<LayoutElement>("LayoutElement",
    FieldTable<LayoutElement>()
        .Field("ignoreLayout", &LayoutElement::ignoreLayout, &LayoutElement::SetIgnoreLayout)
        .Field("minWidth", &LayoutElement::minWidth, &LayoutElement::SetMinWidth)
        .Field("minHeight", &LayoutElement::minHeight, &LayoutElement::SetMinHeight)
        .Field("preferredWidth", &LayoutElement::preferredWidth, &LayoutElement::SetPreferredWidth)
        .Field("preferredHeight", &LayoutElement::preferredHeight, &LayoutElement::SetPreferredHeight)
        .Field("flexibleWidth", &LayoutElement::flexibleWidth, &LayoutElement::SetFlexibleWidth)
        .Field("flexibleHeight", &LayoutElement::flexibleHeight, &LayoutElement::SetFlexibleHeight)
        .Field("layoutPriority", &LayoutElement::layoutPriority, &LayoutElement::SetLayoutPriority)), true);

} // namespace
} // namespace engine
