/*
 * Collects UI elements that need rebuilding and works them off in one update: root canvases are
 * sized first, then the layout queue runs, then the graphics queue. Elements enter through the
 * TryRegister calls, at most once per queue, and leave when a pass ends, when they are
 * unregistered or when a purge finds them gone. The update runs from a frame hook that exists
 * while at least one canvas is enabled, or directly through PerformUpdate. One Registry holds all
 * of this state, without locking.
 */
#include "engine/ui/CanvasUpdateRegistry.h"

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/core/detail/SafeCall.h"
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <unordered_set>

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

// Elements in registration order, one per key.
class ElementQueue {
public:
    bool Contains(const ICanvasElement& e) const { return m_keys.count(e.ElementKey()) != 0; }
    // Does not look for duplicates; callers check Contains first.
    void Add(const std::shared_ptr<ICanvasElement>& e) {
        m_items.push_back(e);
        m_keys.insert(e->ElementKey());
    }
    template <class P>
    void RemoveIf(P pred) {
        auto it = std::remove_if(m_items.begin(), m_items.end(), pred);
        if (it == m_items.end()) return;
        m_items.erase(it, m_items.end());
        m_keys.clear();
        for (auto& e : m_items) m_keys.insert(e->ElementKey());
    }
    // Without a canvas update (no canvas enabled) a queue is never emptied:
    // the elements that are gone are dropped whenever it has doubled.
    void PurgeIfLong() {
        // With 100 elements left after a purge the next one comes at 200; with 10 left it comes at
        // 64.
        if (m_items.size() < m_purgeAt) return;
        RemoveIf([](auto& e) { return !Valid(e); });
        m_purgeAt = std::max<size_t>(64, m_items.size() * 2);
    }
    std::vector<std::shared_ptr<ICanvasElement>>& items() { return m_items; }
    std::vector<std::shared_ptr<ICanvasElement>> Take() {
        auto out = std::move(m_items);
        // A moved-from vector has no guaranteed content, so it is cleared explicitly.
        m_items.clear();
        m_keys.clear();
        return out;
    }

private:
    std::vector<std::shared_ptr<ICanvasElement>> m_items;
    std::unordered_set<const void*> m_keys;
    size_t m_purgeAt = 64;
};

// The flag performing spans the whole update with its completion callbacks; the other two each
// cover the walk of one queue.
struct Registry {
    ElementQueue layout;
    ElementQueue graphics;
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
void RunSteps(ElementQueue& q, CanvasUpdate from, CanvasUpdate to, const char* what) {
    for (int step = static_cast<int>(from); step <= static_cast<int>(to); ++step) {
        for (size_t i = 0; i < q.items().size(); ++i) {
            // A copy, not a reference: Rebuild may add elements and reallocate the vector.
            // Validity is checked again at each step because an earlier Rebuild may have destroyed
            // the element.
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
    // A purge during the walk would shift the indexes and make it skip elements.
    if (!r.performingLayout) r.layout.PurgeIfLong();
    if (r.layout.Contains(*element)) return false;
    r.layout.Add(element);
    return true;
}

bool CanvasUpdateRegistry::TryRegisterCanvasElementForGraphicRebuild(const std::shared_ptr<ICanvasElement>& element) {
    if (!element) return false;
    auto& r = R();
    if (!r.performingGraphics) r.graphics.PurgeIfLong();
    if (r.graphics.Contains(*element)) return false;
    // Reached only by elements not yet queued; one that is already in the queue gets a quiet false
    // above. Registering during the layout pass is fine and is served in the same update.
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
    // A Rebuild or completion callback that forces an update returns here instead of walking the
    // queues again.
    if (r.performing) return;
    r.performing = true;

    Canvas::UpdateRootCanvases();

    r.performingLayout = true;
    r.layout.RemoveIf([](auto& e) { return !Valid(e); });
    auto& items = r.layout.items();
    // Parents are laid out before their children, and equal depths keep their registration order.
    // Elements added during the walk go to the end unsorted and join from the current step on,
    // missing the earlier ones.
    std::stable_sort(items.begin(), items.end(), [](auto& a, auto& b) {
        return ParentCount(a->ElementTransform()) < ParentCount(b->ElementTransform());
    });
    RunSteps(r.layout, CanvasUpdate::Prelayout, CanvasUpdate::PostLayout, "canvas layout rebuild");
    // The queue is emptied and the flag lowered before the callbacks, so LayoutComplete can
    // register an element again; its layout then waits for the next update.
    auto finishedLayout = r.layout.Take();
    r.performingLayout = false;
    for (auto& e : finishedLayout)
        if (Valid(e)) detail::SafeCall([&] { e->LayoutComplete(); }, "LayoutComplete");

    r.performingGraphics = true;
    RunSteps(r.graphics, CanvasUpdate::PreRender, CanvasUpdate::LatePreRender, "canvas graphic rebuild");
    auto finishedGraphics = r.graphics.Take();
    r.performingGraphics = false;
    for (auto& e : finishedGraphics)
        if (Valid(e)) detail::SafeCall([&] { e->GraphicUpdateComplete(); }, "GraphicUpdateComplete");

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
