/*
 * Turns changes to a graphic into work for the next canvas update. Setters and hierarchy callbacks
 * mark the layout, vertices or material dirty; the last two set a flag and queue the graphic, and
 * Rebuild later clears the flags in the PreRender step. Marking does nothing while the graphic is
 * inactive, so OnEnable marks everything to catch up on changes made meanwhile.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Masking.h"
#include "engine/ui/layout/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIComponentFields.h"

namespace engine {

void Graphic::SetColor(Color c) {
    if (c == m_color) return;
    m_color = c;
    SetVerticesDirty();
}

void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha) {
    (void)duration;
    (void)ignoreTimeScale;
    // Keeps the current tint's alpha. The tint is separate from m_color and changing it marks
    // nothing dirty, so a fade causes no geometry rebuild.
    if (!useAlpha) target.a = m_rendererColor.a;
    m_rendererColor = target;
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    (void)duration;
    (void)ignoreTimeScale;
    m_rendererColor.a = alpha;
}

std::shared_ptr<Canvas> Graphic::canvas() const { return Canvas::FindCanvasAbove(transform()); }

bool Graphic::Raycast(Vector2 screenPoint) const {
    if (!isActiveAndEnabled()) return false;
    if (auto go = gameObject(); go && !Masking::AllowsPoint(*go, screenPoint)) return false;
    // Groups above the graphic, but not above a canvas that sorts on its own.
    for (auto t = transform(); t; t = t->parent()) {
        auto go = t->gameObject();
        if (!go) continue;
        bool stop = false;
        for (auto& g : go->GetComponents<CanvasGroup>()) {
            if (!g->isActiveAndEnabled()) continue;
            if (!g->blocksRaycasts()) return false;
            // Only ends the climb after this object: its remaining groups are still checked and
            // can block the hit.
            if (g->ignoreParentGroups()) stop = true;
        }
        for (auto& c : go->GetComponents<Canvas>())
            if (c->isActiveAndEnabled() && c->overrideSorting()) stop = true;
        if (stop) break;
    }
    return true;
}

void Graphic::SetAllDirty() {
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}

void Graphic::SetLayoutDirty() {
    if (!IsActive()) return;
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void Graphic::SetVerticesDirty() {
    if (!IsActive()) return;
    m_vertsDirty = true;
    RegisterForGraphicRebuild();
}

void Graphic::SetMaterialDirty() {
    if (!IsActive()) return;
    m_materialDirty = true;
    RegisterForGraphicRebuild();
}

void Graphic::RegisterForGraphicRebuild() {
    // The result can be ignored: SetAllDirty gets here twice, and the second call finds the
    // graphic already queued.
    CanvasUpdateRegistry::TryRegisterCanvasElementForGraphicRebuild(SharedFrom<Graphic>());
}

void Graphic::Rebuild(CanvasUpdate executing) {
    if (executing != CanvasUpdate::PreRender) return;
    if (m_vertsDirty) {
        UpdateGeometry();
        ++m_geometryRebuildCount;
        // Cleared after UpdateGeometry, so an override that marks the vertices dirty while it runs
        // does not keep the flag set.
        m_vertsDirty = false;
    }
    m_materialDirty = false;
}

void Graphic::Awake() {
    if (auto go = gameObject()) EnsureRectTransform(*go);
}

void Graphic::OnEnable() { SetAllDirty(); }

void Graphic::OnDisable() {
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
    if (auto go = gameObject(); go && go->IsAlive()) LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void Graphic::OnDestroy() { CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this); }

void Graphic::OnRectTransformDimensionsChange() {
    if (!IsActive()) return;
    SetVerticesDirty();
    // During a layout rebuild a newly marked layout would join the running pass, so a resize then
    // marks only the vertices, which are rebuilt after the layouts.
    if (!CanvasUpdateRegistry::IsRebuildingLayout()) SetLayoutDirty();
}

void Graphic::OnTransformParentChanged() {
    if (!IsActive()) return;
    SetAllDirty();
}

} // namespace engine

namespace engine {

const FieldTable<Graphic>& GraphicFields() {
    // Built on the first call, so static initialisers in other source files can include this table
    // whatever order they run in.
    static const FieldTable<Graphic> fields = FieldTable<Graphic>()
        .Field("color", &Graphic::color, &Graphic::SetColor)
        .Field("raycastTarget", &Graphic::raycastTarget, &Graphic::SetRaycastTarget);
    return fields;
}

} // namespace engine
