/*
 * Turns a screen point into hit records for one canvas. The graphics below the object are walked
 * in draw order, numbered, filtered, and appended topmost first to the caller's list. Each hit
 * carries its canvas's sorting values and its hierarchy path, so hits from different canvases can
 * be compared afterwards.
 */
#include "engine/ui/events/GraphicRaycaster.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

#include <algorithm>
#include "engine/assets/ComponentRegistry.h"

namespace engine {

// Indexes are gathered from the object upwards and then reversed, so a comparison of two paths
// starts at the root; an object at index 2 under a root at index 0 gives {0, 2}.
std::vector<int> HierarchyPath(const GameObject& go) {
    std::vector<int> path;
    for (auto t = go.transform(); t; t = t->parent()) path.push_back(t->GetSiblingIndex());
    std::reverse(path.begin(), path.end());
    return path;
}

void GraphicRaycaster::Awake() {
    if (auto go = gameObject()) EnsureRectTransform(*go);
}

void GraphicRaycaster::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) {
    auto canvas = GetComponent<Canvas>();
    if (!canvas || !canvas->isActiveAndEnabled()) return;
    auto sorting = canvas->sortingCanvas();
    auto self = SharedFrom<BaseRaycaster>();

    // Graphics in draw order: depth-first, parents before children.
    auto graphics = gameObject()->GetComponentsInChildren<Graphic>();
    std::vector<RaycastResult> hits;
    int drawIndex = 0;
    for (auto& g : graphics) {
        if (g->canvas() != canvas) continue;
        // Graphics that take no hits still use up a number, while those of a nested canvas do not,
        // so depth is the place in this canvas's own draw order.
        const int depth = drawIndex++;
        if (!g->raycastTarget() || !g->IsActive()) continue;
        auto rt = g->rectTransform();
        if (!rt || !RectTransformUtility::RectangleContainsScreenPoint(*rt, eventData.position)) continue;
        if (!g->Raycast(eventData.position)) continue;
        RaycastResult r;
        r.gameObject = g->gameObject();
        r.module = self;
        r.depth = depth;
        r.sortingLayer = sorting->sortingLayerValue();
        r.sortingOrder = sorting->sortingOrder();
        r.screenPosition = eventData.position;
        r.hierarchyPath = HierarchyPath(*r.gameObject);
        hits.push_back(std::move(r));
    }
    // Depth grows with draw order, so descending order puts the graphic drawn last first.
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastResult& a, const RaycastResult& b) { return a.depth > b.depth; });
    for (auto& h : hits) resultAppendList.push_back(std::move(h));
}

} // namespace engine

namespace engine {
namespace {

[[maybe_unused]] const bool kRegistered = (ComponentRegistry::Register<GraphicRaycaster>("GraphicRaycaster"), true);

} // namespace
} // namespace engine
