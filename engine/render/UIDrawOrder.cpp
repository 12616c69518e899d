/*
 * Builds the back-to-front list of what the UI draws and converts object rectangles to screen
 * pixels. CollectUIDrawOrder orders the canvases that sort for themselves, then Walk flattens the
 * object tree of each. A nested canvas with its own sorting is cut from the outer walk, so its
 * objects are not listed twice.
 */
#include "engine/render/UIDrawOrder.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Screen.h"
#include "engine/ui/events/GraphicRaycaster.h"

#include <algorithm>

namespace engine {

namespace {

// A canvas on this object that draws with its own sorting.
bool StartsOwnSorting(const GameObject& go, const std::shared_ptr<Canvas>& current) {
    auto c = go.GetComponent<Canvas>();
    return c && c != current && c->isActiveAndEnabled() && c->sortingCanvas() == c;
}

void Walk(const std::shared_ptr<GameObject>& go, int depth, const std::shared_ptr<Canvas>& canvas, std::vector<UIDrawItem>& out) {
    if (!go || !go->IsAlive()) return;
    if (depth > 0 && StartsOwnSorting(*go, canvas)) return; // listed with its own canvas
    out.push_back({go, depth});
    // Checked after the push, so the inactive object itself is listed and only its subtree is
    // skipped.
    if (!go->activeInHierarchy()) return;
    for (auto& child : go->transform()->children())
        if (child) Walk(child->gameObject(), depth + 1, canvas, out);
}

} // namespace

std::vector<UIDrawCanvas> CollectUIDrawOrder() {
    struct Entry {
        std::shared_ptr<Canvas> canvas;
        int layer, order;
        std::vector<int> path;
    };
    std::vector<Entry> sorting;
    for (auto& c : Canvas::allCanvases()) {
        if (c->sortingCanvas() != c || !c->gameObject()) continue;
        sorting.push_back({c, c->sortingLayerValue(), c->sortingOrder(), HierarchyPath(*c->gameObject())});
    }
    // Layer beats order: layer 0 with order 50 comes before layer 1 with order -5. Paths compare
    // element by element, so on a tie {0, 2} comes before {0, 2, 1}, and that before {0, 3}.
    std::stable_sort(sorting.begin(), sorting.end(), [](const Entry& a, const Entry& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        return a.path < b.path;
    });
    std::vector<UIDrawCanvas> out;
    for (auto& e : sorting) {
        UIDrawCanvas dc{e.canvas, {}};
        Walk(e.canvas->gameObject(), 0, e.canvas, dc.items);
        out.push_back(std::move(dc));
    }
    return out;
}

std::string ObjectPath(const GameObject& go) {
    std::vector<std::string> names;
    for (auto t = go.transform(); t; t = t->parent())
        if (auto o = t->gameObject()) names.push_back(o->name());
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += *it;
    }
    return path;
}

Rect ScreenRectOf(const GameObject& go) {
    const float h = static_cast<float>(Screen::height());
    auto rt = std::dynamic_pointer_cast<RectTransform>(go.transform());
    if (!rt) {
        Vector3 p = go.transform()->position();
        return {p.x, h - p.y, 0, 0};
    }
    Rect r = RectTransformUtility::WorldRect(*rt);
    // World y grows upwards, so the top edge is yMax: on a screen 1920 high, a yMax of 1820 gives
    // y = 100.
    return {r.x, h - r.yMax(), r.width, r.height};
}

} // namespace engine
