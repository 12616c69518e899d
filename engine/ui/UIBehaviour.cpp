/*
 * Delivers UI notifications by collecting the UI components of an object, or of its whole subtree,
 * and calling the matching hook on those still alive. The hooks run through SafeCall, which is
 * given the hook's name.
 */
#include "engine/ui/UIBehaviour.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/detail/SafeCall.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// The cast gives null when the object carries a plain Transform.
std::shared_ptr<RectTransform> UIBehaviour::rectTransform() const {
    return std::dynamic_pointer_cast<RectTransform>(transform());
}

namespace {

template <class F>
void ForEachUIBehaviour(const GameObject& go, F&& f) {
    auto components = go.GetComponents<UIBehaviour>(); // a snapshot: handlers may add or remove
    for (auto& c : components)
        if (c->IsAlive()) f(*c);
}

// Visits the parent before its children, depth first. The child list is read after f has run on
// the root, so it reflects what those handlers changed. Inactive objects are visited too, as the
// test is for being alive.
template <class F>
void ForSubtree(const GameObject& root, F&& f) {
    f(root);
    if (!root.transform()) return;
    auto children = root.transform()->children();
    for (auto& child : children)
        if (auto go = child->gameObject(); go && go->IsAlive()) ForSubtree(*go, f);
}

} // namespace

void UIBehaviour::NotifyRectTransformDimensionsChange(const GameObject& go) {
    ForEachUIBehaviour(go, [](UIBehaviour& b) {
        detail::SafeCall([&] { b.OnRectTransformDimensionsChange(); }, "OnRectTransformDimensionsChange");
    });
}

void UIBehaviour::NotifyCanvasGroupChanged(const GameObject& root) {
    ForSubtree(root, [](const GameObject& go) {
        ForEachUIBehaviour(go, [](UIBehaviour& b) {
            detail::SafeCall([&] { b.OnCanvasGroupChanged(); }, "OnCanvasGroupChanged");
        });
    });
}

void UIBehaviour::NotifyCanvasHierarchyChanged(const GameObject& root) {
    ForSubtree(root, [](const GameObject& go) {
        ForEachUIBehaviour(go, [](UIBehaviour& b) {
            detail::SafeCall([&] { b.OnCanvasHierarchyChanged(); }, "OnCanvasHierarchyChanged");
        });
    });
}

} // namespace engine
