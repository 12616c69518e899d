/*
 * Keeps a list of the enabled canvases and fits the root ones to the screen. Enabling a canvas
 * enters it in the list and counts it with CanvasUpdateRegistry, whose update calls
 * UpdateRootCanvases before any layout; disabling undoes both. Whether a canvas is a root is not
 * stored but found by climbing the parents, so it follows changes in the hierarchy. Changes that
 * can affect the canvases below are announced through NotifyCanvasHierarchyChanged.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/GameObject.h"
#include "engine/core/detail/SnapshotBuffer.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/CanvasUpdateRegistry.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/SortingLayer.h"

#include <algorithm>
#include "engine/assets/ComponentRegistry.h"

namespace engine {

namespace {
// In order of enabling. The pointers are weak, so the list keeps no canvas alive and its readers
// must lock each entry.
std::vector<std::weak_ptr<Canvas>>& Enabled() {
    static std::vector<std::weak_ptr<Canvas>> list;
    return list;
}
// A copy of Enabled() to walk once per frame; kept, so the walk allocates nothing.
detail::SnapshotBuffer<std::weak_ptr<Canvas>>& EnabledWalk() {
    static detail::SnapshotBuffer<std::weak_ptr<Canvas>> walk;
    return walk;
}
} // namespace

std::shared_ptr<RectTransform> EnsureRectTransform(GameObject& go) {
    if (auto rt = std::dynamic_pointer_cast<RectTransform>(go.transform())) return rt;
    return go.AddComponent<RectTransform>();
}

int Canvas::sortingLayerValue() const { return SortingLayer::GetLayerValueFromName(m_sortingLayerName); }

void Canvas::SetOverrideSorting(bool value) {
    if (m_overrideSorting == value) return;
    m_overrideSorting = value;
    if (auto go = gameObject()) NotifyCanvasHierarchyChanged(*go);
}

void Canvas::SetScaleFactor(float factor) {
    // UpdateRootRect divides the screen size by the factor, so 0 must not get in. On a root canvas
    // with an enabled CanvasScaler, the value set here is overwritten at once by the scaler's.
    if (factor <= 0 || factor == m_scaleFactor) return;
    m_scaleFactor = factor;
    UpdateRootRect();
}

// The search includes `start` itself, which is why parentCanvas passes the parent of its own
// transform; otherwise a canvas would find itself.
std::shared_ptr<Canvas> Canvas::FindCanvasAbove(const std::shared_ptr<Transform>& start) {
    for (auto t = start; t; t = t->parent()) {
        auto go = t->gameObject();
        if (!go) continue;
        for (auto& c : go->GetComponents<Canvas>())
            if (c->isActiveAndEnabled()) return c;
    }
    return nullptr;
}

std::shared_ptr<Canvas> Canvas::parentCanvas() const {
    auto t = transform();
    return t ? FindCanvasAbove(t->parent()) : nullptr;
}

bool Canvas::isRootCanvas() const { return parentCanvas() == nullptr; }

std::shared_ptr<Canvas> Canvas::rootCanvas() {
    auto c = SharedFrom<Canvas>();
    while (auto p = c->parentCanvas()) c = p;
    return c;
}

// Climbs until a canvas overrides the sorting or has no parent canvas. With root A, B overriding
// inside it and C plain inside B, C sorts as B and never reaches A.
std::shared_ptr<Canvas> Canvas::sortingCanvas() {
    auto c = SharedFrom<Canvas>();
    while (!c->m_overrideSorting) {
        auto p = c->parentCanvas();
        if (!p) break;
        c = p;
    }
    return c;
}

void Canvas::Awake() {
    if (auto go = gameObject()) EnsureRectTransform(*go);
}

void Canvas::OnEnable() {
    auto& list = Enabled();
    list.erase(std::remove_if(list.begin(), list.end(), [](auto& w) { return w.expired(); }), list.end());
    list.push_back(SharedFrom<Canvas>());
    CanvasUpdateRegistry::CanvasEnabled();
    UpdateRootRect();
    if (auto go = gameObject()) NotifyCanvasHierarchyChanged(*go);
}

// The same pass drops expired entries. The count in CanvasUpdateRegistry has to match the calls
// from OnEnable, since its frame hook is removed when it returns to 0.
void Canvas::OnDisable() {
    auto& list = Enabled();
    list.erase(std::remove_if(list.begin(), list.end(), [&](auto& w) {
                   auto c = w.lock();
                   return !c || c.get() == this;
               }),
               list.end());
    CanvasUpdateRegistry::CanvasDisabled();
    if (auto go = gameObject(); go && go->IsAlive()) NotifyCanvasHierarchyChanged(*go);
}

// A canvas moved out from under another may have become a root and must then cover the screen; one
// that is now nested keeps its rectangle, as UpdateRootRect returns early.
void Canvas::OnTransformParentChanged() {
    UpdateRootRect();
    if (auto go = gameObject()) NotifyCanvasHierarchyChanged(*go);
}

std::vector<std::shared_ptr<Canvas>> Canvas::allCanvases() {
    std::vector<std::shared_ptr<Canvas>> out;
    for (auto& w : Enabled())
        if (auto c = w.lock(); c && c->isActiveAndEnabled()) out.push_back(c);
    return out;
}

void Canvas::UpdateRootRect() {
    if (!isActiveAndEnabled() || !isRootCanvas()) return;
    auto rt = rectTransform();
    if (!rt) return;
    // The factor comes first because the size and scale below depend on it. It is asked for on
    // every call, so a changed screen size is picked up without the scaler being told.
    if (auto scaler = GetComponent<CanvasScaler>(); scaler && scaler->isActiveAndEnabled())
        m_scaleFactor = scaler->ComputeScaleFactor();
    const float w = static_cast<float>(Screen::width());
    const float h = static_cast<float>(Screen::height());
    const float s = m_scaleFactor;
    // Root canvases are driven: they always cover the screen, pivot in the middle.
    if (rt->anchorMin() != Vector2::zero()) rt->SetAnchorMin(Vector2::zero());
    // With both anchors at one point, sizeDelta is the rectangle's full size. Each setter here
    // runs only on a difference, so an unchanged canvas is not touched every frame.
    if (rt->anchorMax() != Vector2::zero()) rt->SetAnchorMax(Vector2::zero());
    if (rt->pivot() != Vector2(0.5f, 0.5f)) rt->SetPivot({0.5f, 0.5f});
    if (rt->localScale() != Vector3(s, s, 1)) rt->SetLocalScale({s, s, 1});
    // A 1920 x 1080 screen with factor 2 gives a size of 960 x 540, a scale of 2 and the position
    // (960, 540), which together cover the screen exactly.
    if (rt->sizeDelta() != Vector2(w / s, h / s)) rt->SetSizeDelta({w / s, h / s});
    if (rt->localPosition() != Vector3(w / 2, h / 2, 0)) rt->SetLocalPosition({w / 2, h / 2, 0});
}

void Canvas::UpdateRootCanvases() {
    // Over a copy: a root that changes size may enable or disable canvases.
    auto canvases = EnabledWalk().Take(Enabled());
    for (auto& w : canvases)
        if (auto c = w.lock()) c->UpdateRootRect(); // skips a canvas disabled meanwhile
}

// Does nothing when called from within a running update, as PerformUpdate does not nest.
void Canvas::ForceUpdateCanvases() { CanvasUpdateRegistry::PerformUpdate(); }

} // namespace engine

namespace engine {
namespace {

[[maybe_unused]] const bool kRegistered = (ComponentRegistry::Register<Canvas>("Canvas",
    FieldTable<Canvas>()
        .Field("renderMode", &Canvas::renderMode, &Canvas::SetRenderMode)
        .Field("sortingLayerName", &Canvas::sortingLayerName, &Canvas::SetSortingLayerName)
        .Field("sortingOrder", &Canvas::sortingOrder, &Canvas::SetSortingOrder)
        .Field("overrideSorting", &Canvas::overrideSorting, &Canvas::SetOverrideSorting)
        .Field("scaleFactor", &Canvas::scaleFactor, &Canvas::SetScaleFactor)
        .Field("referencePixelsPerUnit", &Canvas::referencePixelsPerUnit, &Canvas::SetReferencePixelsPerUnit)), true);

} // namespace
} // namespace engine
