/*
 * Queues a layout rebuild for the element's rectangle after a change, unless its object is gone or
 * inactive.
 */
#include "engine/ui/layout/LayoutElement.h"

#include "engine/core/GameObject.h"
#include "engine/ui/layout/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void LayoutElement::SetDirty() {
    auto go = gameObject();
    if (!go || !go->IsAlive() || !go->activeInHierarchy()) return;
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

} // namespace engine
