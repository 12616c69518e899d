/*
 * Runs the layout passes over the subtree of one root and finds that root for a changed rectangle.
 * MarkLayoutForRebuild climbs to the root and queues a rebuilder for it; Rebuild later calculates
 * and applies the horizontal axis, then the vertical one. Both recursive passes stop at rectangles
 * that carry no relevant enabled component, so a gap in the hierarchy separates one layout from
 * the next.
 */
#include "engine/ui/layout/LayoutRebuilder.h"

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/ui/layout/ILayoutElement.h"
#include "engine/ui/RectTransform.h"

#include <functional>
#include <vector>

namespace engine {

namespace {

// A component that is not a Behaviour has no enabled state to ask, so being alive is enough.
bool Enabled(Component& c) {
    if (!c.IsAlive()) return false;
    auto* b = dynamic_cast<Behaviour*>(&c);
    return !b || b->isActiveAndEnabled();
}

// Returns owning pointers, so the components stay valid in memory while layout calls run; callers
// still test IsAlive, since an earlier call may have destroyed one.
template <class I>
std::vector<std::shared_ptr<Component>> EnabledComponents(const RectTransform& rect) {
    std::vector<std::shared_ptr<Component>> out;
    auto go = rect.gameObject();
    if (!go) return out;
    for (auto& c : go->components())
        if (dynamic_cast<I*>(c.get()) && Enabled(*c)) out.push_back(c);
    return out;
}

bool HasEnabled(const RectTransform& rect, auto isWanted) {
    auto go = rect.gameObject();
    if (!go) return false;
    for (auto& c : go->components())
        if (isWanted(c.get()) && Enabled(*c)) return true;
    return false;
}

// Gives null for a null or plain transform, which ends the climb in MarkLayoutForRebuild and makes
// the recursive passes return.
std::shared_ptr<RectTransform> AsRect(const std::shared_ptr<Transform>& t) {
    return std::dynamic_pointer_cast<RectTransform>(t);
}

// Bottom-up: a subtree without elements or groups is skipped, since any
// layout below it has a root of its own.
void PerformLayoutCalculation(const std::shared_ptr<RectTransform>& rect, void (ILayoutElement::*action)()) {
    if (!rect) return;
    auto elements = EnabledComponents<ILayoutElement>(*rect);
    bool hasGroup = HasEnabled(*rect, [](Component* c) { return dynamic_cast<ILayoutGroup*>(c) != nullptr; });
    if (elements.empty() && !hasGroup) return;
    // A copy of the list, so that a layout call which changes the hierarchy cannot disturb the
    // loop.
    auto children = rect->children();
    for (auto& child : children) PerformLayoutCalculation(AsRect(child), action);
    for (auto& c : elements)
        if (c->IsAlive()) (dynamic_cast<ILayoutElement*>(c.get())->*action)();
}

// Top-down: self controllers first, then the groups, then the children.
void PerformLayoutControl(const std::shared_ptr<RectTransform>& rect, void (ILayoutController::*action)()) {
    if (!rect) return;
    auto controllers = EnabledComponents<ILayoutController>(*rect);
    if (controllers.empty()) return;
    for (auto& c : controllers)
        if (dynamic_cast<ILayoutSelfController*>(c.get()) && c->IsAlive())
            (dynamic_cast<ILayoutController*>(c.get())->*action)();
    for (auto& c : controllers)
        if (!dynamic_cast<ILayoutSelfController*>(c.get()) && c->IsAlive())
            (dynamic_cast<ILayoutController*>(c.get())->*action)();
    auto children = rect->children();
    for (auto& child : children) PerformLayoutControl(AsRect(child), action);
}

bool HasGroup(const RectTransform& rect) {
    return HasEnabled(rect, [](Component* c) { return dynamic_cast<ILayoutGroup*>(c) != nullptr; });
}

bool HasController(const RectTransform& rect) {
    return HasEnabled(rect, [](Component* c) { return dynamic_cast<ILayoutController*>(c) != nullptr; });
}

} // namespace

// The root is held weakly, so a queued rebuild does not keep it alive. The raw pointer is only an
// identity for ElementKey, still usable after the root is gone, and is not dereferenced.
LayoutRebuilder::LayoutRebuilder(std::shared_ptr<RectTransform> root) : m_root(root), m_keyRoot(root.get()) {}

std::shared_ptr<Transform> LayoutRebuilder::ElementTransform() const { return m_root.lock(); }

bool LayoutRebuilder::IsElementDestroyed() const {
    auto root = m_root.lock();
    return !root || !root->IsAlive();
}

void LayoutRebuilder::Rebuild(CanvasUpdate executing) {
    if (executing != CanvasUpdate::Layout) return;
    auto root = m_root.lock();
    if (!root || !root->IsAlive()) return;
    // The order matters: the horizontal calculation collects the groups' children for all later
    // passes, and widths must be set before heights are calculated from them.
    PerformLayoutCalculation(root, &ILayoutElement::CalculateLayoutInputHorizontal);
    PerformLayoutControl(root, &ILayoutController::SetLayoutHorizontal);
    PerformLayoutCalculation(root, &ILayoutElement::CalculateLayoutInputVertical);
    PerformLayoutControl(root, &ILayoutController::SetLayoutVertical);
}

// For a rectangle in group B, itself in group A under a plain parent, the climb goes to B, then A,
// and stops at the parent, so A is queued. A group above the plain parent is not reached.
void LayoutRebuilder::MarkLayoutForRebuild(const std::shared_ptr<RectTransform>& rect) {
    if (!rect || !rect->IsAlive() || !rect->gameObject()) return;
    auto layoutRoot = rect;
    for (auto parent = AsRect(layoutRoot->parent()); parent && parent->gameObject(); parent = AsRect(parent->parent())) {
        if (!HasGroup(*parent)) break;
        layoutRoot = parent;
    }
    // Without a group above it or a controller of its own, nothing would set any size here, so no
    // rebuild is queued.
    if (layoutRoot == rect && !HasController(*layoutRoot)) return;
    CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(std::make_shared<LayoutRebuilder>(layoutRoot));
}

// Takes the given rectangle as the root without climbing to its parents, and leaves the queue
// alone.
void LayoutRebuilder::ForceRebuildLayoutImmediate(const std::shared_ptr<RectTransform>& layoutRoot) {
    if (!layoutRoot) return;
    LayoutRebuilder(layoutRoot).Rebuild(CanvasUpdate::Layout);
}

} // namespace engine
