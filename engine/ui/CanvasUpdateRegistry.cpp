#include "engine/ui/CanvasUpdateRegistry.h"

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/core/detail/SafeCall.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasElementQueue.h"

#include <algorithm>

namespace engine {

namespace {

bool Valid(const std::shared_ptr<ICanvasElement>& e) {
    if (!e || e->IsElementDestroyed()) return false;
    return e->ElementTransform() != nullptr;
}

int ParentCount(const std::shared_ptr<Transform>& t) {
    int n = 0;
    for (auto p = t ? t->parent() : nullptr; p; p = p->parent()) ++n;
    return n;
}

struct Registry {
    CanvasElementQueue layout;
    CanvasElementQueue graphics;
    // What the last pass rebuilt, for the completion calls; kept for its storage.
    CanvasElementQueue::Elements finished;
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

// Runs the steps from..to over the queue, walking it by index: elements added
// during a step are reached in the same walk.
void RunSteps(CanvasElementQueue& q, CanvasUpdate from, CanvasUpdate to, const char* what) {
    for (int step = static_cast<int>(from); step <= static_cast<int>(to); ++step) {
        for (size_t i = 0; i < q.items().size(); ++i) {
            auto e = q.items()[i];
            if (!Valid(e)) continue;
            detail::SafeCall([&] { e->Rebuild(static_cast<CanvasUpdate>(step)); }, what);
        }
    }
}

} // namespace

bool CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(const std::shared_ptr<ICanvasElement>& element) {
    if (!element) return false;
    auto& r = R();
    if (!r.performingLayout) r.layout.PurgeIfLong(Valid);
    if (r.layout.Contains(*element)) return false;
    r.layout.Add(element);
    return true;
}

bool CanvasUpdateRegistry::TryRegisterCanvasElementForGraphicRebuild(const std::shared_ptr<ICanvasElement>& element) {
    if (!element) return false;
    auto& r = R();
    if (!r.performingGraphics) r.graphics.PurgeIfLong(Valid);
    if (r.graphics.Contains(*element)) return false;
    if (r.performingGraphics) {
        Debug::LogError("Trying to add an element for graphic rebuild while a graphic rebuild is running; it is not supported");
        return false;
    }
    r.graphics.Add(element);
    return true;
}

void CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(const ICanvasElement* element) {
    if (!element) return;
    auto& r = R();
    // While a queue is walked it is left alone: the walk skips elements that
    // are gone and empties the queue at its end.
    auto same = [&](auto& x) { return x.get() == element; };
    if (!r.performingLayout) r.layout.RemoveIf(same);
    if (!r.performingGraphics) r.graphics.RemoveIf(same);
}

bool CanvasUpdateRegistry::IsRebuildingLayout() { return R().performingLayout; }
bool CanvasUpdateRegistry::IsRebuildingGraphics() { return R().performingGraphics; }

bool CanvasUpdateRegistry::IsQueuedForLayout(const ICanvasElement* element) {
    return element && R().layout.Contains(*element);
}
bool CanvasUpdateRegistry::IsQueuedForGraphics(const ICanvasElement* element) {
    return element && R().graphics.Contains(*element);
}

void CanvasUpdateRegistry::PerformUpdate() {
    auto& r = R();
    if (r.performing) return;
    r.performing = true;

    Canvas::UpdateRootCanvases();

    r.performingLayout = true;
    r.layout.RemoveIf([](auto& e) { return !Valid(e); });
    auto& items = r.layout.items();
    std::stable_sort(items.begin(), items.end(), [](auto& a, auto& b) {
        return ParentCount(a->ElementTransform()) < ParentCount(b->ElementTransform());
    });
    RunSteps(r.layout, CanvasUpdate::Prelayout, CanvasUpdate::PostLayout, "canvas layout rebuild");
    // The completion calls walk the finished list, not the queue: they may
    // register elements for the next update. The update does not nest (see
    // above), so one kept list serves both passes.
    r.layout.TakeInto(r.finished);
    r.performingLayout = false;
    for (auto& e : r.finished)
        if (Valid(e)) detail::SafeCall([&] { e->LayoutComplete(); }, "LayoutComplete");
    r.finished.clear(); // drops the references, keeps the storage

    r.performingGraphics = true;
    RunSteps(r.graphics, CanvasUpdate::PreRender, CanvasUpdate::LatePreRender, "canvas graphic rebuild");
    r.graphics.TakeInto(r.finished);
    r.performingGraphics = false;
    for (auto& e : r.finished)
        if (Valid(e)) detail::SafeCall([&] { e->GraphicUpdateComplete(); }, "GraphicUpdateComplete");
    r.finished.clear(); // drops the references, keeps the storage

    r.performing = false;
}

void CanvasUpdateRegistry::CanvasEnabled() {
    auto& r = R();
    ++r.enabledCanvases;
    auto& engine = Engine::Instance();
    // The id alone is not proof that the hook still exists, so the engine is asked too; otherwise
    // updates could stop for good.
    if (r.hookId == 0 || !engine.HasFrameHook(r.hookId))
        r.hookId = engine.AddFrameHook(FramePhase::Layout, [] { PerformUpdate(); });
}

void CanvasUpdateRegistry::CanvasDisabled() {
    auto& r = R();
    // Keeps an unmatched call from taking the count below zero.
    if (r.enabledCanvases == 0) return;
    if (--r.enabledCanvases == 0) {
        Engine::Instance().RemoveFrameHook(r.hookId);
        r.hookId = 0;
    }
}

} // namespace engine
