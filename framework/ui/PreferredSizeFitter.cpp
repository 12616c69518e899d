/*
 * Fits rectangles to their preferred size in two passes over nested fitters. The downward pass
 * recurses through child fitters and sizes on the way back, so a parent measures itself after its
 * content has settled. The upward pass then walks the ancestors, whose preferred size may depend
 * on what just changed. The static entry picks the fitter to start from.
 */
#include "framework/ui/PreferredSizeFitter.h"

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/ui/layout/LayoutRebuilder.h"
#include "engine/ui/layout/LayoutUtility.h"

#include <algorithm>
#include <vector>

namespace vela {

namespace {

// Ancestors of the object, 0 for a top-level one.
int GetParentCount(const engine::Transform& t) {
    int count = 0;
    for (auto p = t.parent(); p; p = p->parent()) ++count;
    return count;
}

} // namespace

// The null test comes first, so callers can pass a failed component lookup straight in.
bool PreferredSizeFitter::IsActiveFitter(const std::shared_ptr<PreferredSizeFitter>& fitter) {
    return fitter && fitter->IsAlive() && fitter->isActiveAndEnabled();
}

// The first pass leaves this fitter out because the second begins with it; without the exception
// it would be fitted twice.
void PreferredSizeFitter::SetPreferredSize(Axis axis) {
    SetPreferredSize_FromLeaf(axis, this);
    SetPreferredSize_ToRoot(axis, nullptr);
}

void PreferredSizeFitter::SetPreferredSize(const std::shared_ptr<engine::RectTransform>& rectTransform, Axis axis) {
    if (!rectTransform) throw engine::ArgumentNullException("rectTransform");
    auto go = rectTransform->gameObject();
    if (!go) return;
    std::vector<std::shared_ptr<PreferredSizeFitter>> fitters;
    for (auto& f : go->GetComponentsInChildren<PreferredSizeFitter>(false))
        if (IsActiveFitter(f)) fitters.push_back(f);
    if (fitters.empty()) return;
    // Fewer ancestors means nearer the top. Among fitters of equal depth the first one found wins,
    // so a sibling branch at that depth is not started from.
    auto shallowest = std::min_element(fitters.begin(), fitters.end(), [](const auto& a, const auto& b) {
        return GetParentCount(*a->transform()) < GetParentCount(*b->transform());
    });
    (*shallowest)->SetPreferredSize(axis);
}

void PreferredSizeFitter::SetPreferredSize_FromLeaf(Axis axis, const PreferredSizeFitter* except) {
    // A snapshot of the children: fitting may run code that re-parents.
    const auto children = transform()->children();
    for (auto& child : children) {
        auto go = child->gameObject();
        if (!go) continue;
        auto fitter = go->GetComponent<PreferredSizeFitter>();
        if (IsActiveFitter(fitter)) fitter->SetPreferredSize_FromLeaf(axis, except);
    }
    if (this != except) SetPreferredSize_Self(axis);
}

void PreferredSizeFitter::SetPreferredSize_ToRoot(Axis axis, const PreferredSizeFitter* except) {
    // A shared pointer keeps the current fitter alive while fitting it.
    auto current = SharedFrom<PreferredSizeFitter>();
    while (current) {
        if (current.get() != except) current->SetPreferredSize_Self(axis);
        auto parent = current->transform()->parent();
        auto parentObject = parent ? parent->gameObject() : nullptr;
        auto next = parentObject ? parentObject->GetComponent<PreferredSizeFitter>() : nullptr;
        current = IsActiveFitter(next) ? next : nullptr;
    }
}

void PreferredSizeFitter::SetPreferredSize_Self(Axis axis) {
    auto rt = rectTransform();
    if (!rt) return;
    // The rebuild must precede the reading of the preferred size, which would otherwise reflect
    // the old layout.
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
    rt->SetSizeWithCurrentAnchors(axis, engine::LayoutUtility::GetPreferredSize(*rt, static_cast<int>(axis)));
}

} // namespace vela
