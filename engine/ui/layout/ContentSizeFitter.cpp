/*
 * Resizes the object's own rectangle during layout, one axis at a time, and asks for a new layout
 * when a fit mode, the enabled state or the rectangle changes. The horizontal step must run before
 * the vertical one, because it clears the record of driven properties that both steps add to.
 */
#include "engine/ui/layout/ContentSizeFitter.h"

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasUpdateRegistry.h"
#include "engine/ui/layout/LayoutRebuilder.h"
#include "engine/ui/layout/LayoutUtility.h"
#include "engine/ui/RectTransform.h"
#include "engine/assets/ComponentRegistry.h"

namespace engine {

void ContentSizeFitter::SetLayoutHorizontal() {
    m_tracker.Clear();
    HandleSelfFittingAlongAxis(0);
}

void ContentSizeFitter::SetLayoutVertical() { HandleSelfFittingAlongAxis(1); }

void ContentSizeFitter::HandleSelfFittingAlongAxis(int axis) {
    auto rt = rectTransform();
    if (!rt) return;
    FitMode fit = axis == 0 ? m_horizontalFit : m_verticalFit;
    // An unconstrained axis leaves before the tracker entry is made, so its size is neither driven
    // nor changed here.
    if (fit == FitMode::Unconstrained) return;
    m_tracker.Add(rt, axis == 0 ? RectTransform::SizeDeltaX : RectTransform::SizeDeltaY);
    float size = fit == FitMode::MinSize ? LayoutUtility::GetMinSize(*rt, axis) : LayoutUtility::GetPreferredSize(*rt, axis);
    rt->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
}

void ContentSizeFitter::SetDirty() {
    if (!IsActive()) return;
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

// Marks the rebuild directly because SetDirty does nothing for an inactive component; an object
// that is no longer alive is not marked.
void ContentSizeFitter::OnDisable() {
    m_tracker.Clear();
    if (auto go = gameObject(); go && go->IsAlive()) LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void ContentSizeFitter::OnRectTransformDimensionsChange() {
    // The resize done by the fitter itself during layout can arrive here, and without this check
    // it would request yet another layout.
    if (CanvasUpdateRegistry::IsRebuildingLayout()) return;
    SetDirty();
}

} // namespace engine

namespace engine {
namespace {

[[maybe_unused]] const bool kRegistered = (ComponentRegistry::Register<ContentSizeFitter>("ContentSizeFitter",
    FieldTable<ContentSizeFitter>()
        .Field("horizontalFit", &ContentSizeFitter::horizontalFit, &ContentSizeFitter::SetHorizontalFit)
        .Field("verticalFit", &ContentSizeFitter::verticalFit, &ContentSizeFitter::SetVerticalFit)), true);

} // namespace
} // namespace engine
