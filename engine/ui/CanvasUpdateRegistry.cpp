#include "engine/ui/CanvasUpdateRegistry.h"

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/core/detail/SafeCall.h"
#include "engine/ui/Canvas.h"

#include <algorithm>

namespace engine {

namespace {

struct Registry {
    std::vector<std::shared_ptr<ICanvasElement>> layoutQueue;
    std::vector<std::shared_ptr<ICanvasElement>> graphicQueue;
    bool performingLayout = false;
    bool performingGraphics = false;
    bool performing = false;
    int enabledCanvases = 0;
    int hookId = 0;
};

Registry& R() {
    static Registry r;
    return r;
}

bool Contains(const std::vector<std::shared_ptr<ICanvasElement>>& q, const ICanvasElement& e) {
    const void* key = e.ElementKey();
    return std::any_of(q.begin(), q.end(), [&](auto& x) { return x->ElementKey() == key; });
}

bool Valid(const std::shared_ptr<ICanvasElement>& e) {
    if (!e || e->IsElementDestroyed()) return false;
    return e->ElementTransform() != nullptr;
}

int ParentCount(const std::shared_ptr<Transform>& t) {
    int n = 0;
    for (auto p = t ? t->parent() : nullptr; p; p = p->parent()) ++n;
    return n;
}

} // namespace

bool CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(const std::shared_ptr<ICanvasElement>& element) {
    if (!element) return false;
    auto& r = R();
    if (Contains(r.layoutQueue, *element)) return false;
    r.layoutQueue.push_back(element); // during a pass: walked by index, so it is reached

    return true;
}

bool CanvasUpdateRegistry::TryRegisterCanvasElementForGraphicRebuild(const std::shared_ptr<ICanvasElement>& element) {
    if (!element) return false;
    auto& r = R();
    if (Contains(r.graphicQueue, *element)) return false;
    if (r.performingGraphics) {
        Debug::LogError("Trying to add an element for graphic rebuild while a graphic rebuild is running; it is not supported");
        return false;
    }
    r.graphicQueue.push_back(element);
    return true;
}

void CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(const ICanvasElement* element) {
    if (!element) return;
    auto& r = R();
    // While a queue is walked it is only marked: the walk skips destroyed
    // elements and clears the queue at its end.
    auto drop = [&](std::vector<std::shared_ptr<ICanvasElement>>& q, bool walking) {
        if (walking) return;
        q.erase(std::remove_if(q.begin(), q.end(), [&](auto& x) { return x.get() == element; }), q.end());
    };
    drop(r.layoutQueue, r.performingLayout);
    drop(r.graphicQueue, r.performingGraphics);
}

bool CanvasUpdateRegistry::IsRebuildingLayout() { return R().performingLayout; }
bool CanvasUpdateRegistry::IsRebuildingGraphics() { return R().performingGraphics; }

bool CanvasUpdateRegistry::IsQueuedForLayout(const ICanvasElement* element) {
    return element && Contains(R().layoutQueue, *element);
}
bool CanvasUpdateRegistry::IsQueuedForGraphics(const ICanvasElement* element) {
    return element && Contains(R().graphicQueue, *element);
}

void CanvasUpdateRegistry::PerformUpdate() {
    auto& r = R();
    if (r.performing) return;
    r.performing = true;

    Canvas::UpdateRootCanvases();

    r.performingLayout = true;
    auto& lq = r.layoutQueue;
    lq.erase(std::remove_if(lq.begin(), lq.end(), [](auto& e) { return !Valid(e); }), lq.end());
    std::stable_sort(lq.begin(), lq.end(), [](auto& a, auto& b) {
        return ParentCount(a->ElementTransform()) < ParentCount(b->ElementTransform());
    });
    for (int step = static_cast<int>(CanvasUpdate::Prelayout); step <= static_cast<int>(CanvasUpdate::PostLayout); ++step) {
        for (size_t i = 0; i < lq.size(); ++i) {
            auto e = lq[i];
            if (!Valid(e)) continue;
            detail::SafeCall([&] { e->Rebuild(static_cast<CanvasUpdate>(step)); }, "canvas layout rebuild");
        }
    }
    auto finishedLayout = std::move(lq);
    lq.clear();
    r.performingLayout = false;
    for (auto& e : finishedLayout)
        if (Valid(e)) detail::SafeCall([&] { e->LayoutComplete(); }, "LayoutComplete");

    r.performingGraphics = true;
    auto& gq = r.graphicQueue;
    for (int step = static_cast<int>(CanvasUpdate::PreRender); step <= static_cast<int>(CanvasUpdate::LatePreRender); ++step) {
        for (size_t i = 0; i < gq.size(); ++i) {
            auto e = gq[i];
            if (!Valid(e)) continue;
            detail::SafeCall([&] { e->Rebuild(static_cast<CanvasUpdate>(step)); }, "canvas graphic rebuild");
        }
    }
    auto finishedGraphics = std::move(gq);
    gq.clear();
    r.performingGraphics = false;
    for (auto& e : finishedGraphics)
        if (Valid(e)) detail::SafeCall([&] { e->GraphicUpdateComplete(); }, "GraphicUpdateComplete");

    r.performing = false;
}

void CanvasUpdateRegistry::CanvasEnabled() {
    auto& r = R();
    ++r.enabledCanvases;
    auto& engine = Engine::Instance();
    if (r.hookId == 0 || !engine.HasFrameHook(r.hookId))
        r.hookId = engine.AddFrameHook(FramePhase::Layout, [] { PerformUpdate(); });
}

void CanvasUpdateRegistry::CanvasDisabled() {
    auto& r = R();
    if (r.enabledCanvases == 0) return;
    if (--r.enabledCanvases == 0) {
        Engine::Instance().RemoveFrameHook(r.hookId);
        r.hookId = 0;
    }
}

} // namespace engine
