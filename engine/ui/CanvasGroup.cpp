/*
 * Holds the alpha and input switches of a group and combines them for an object on request.
 * Nothing combined is stored: each query walks the parents anew through WalkGroups. A setter that
 * really changes a value, like enabling or disabling the group, sends a notice through Changed so
 * that dependents can ask again.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/UIBehaviour.h"

#include <algorithm>
#include "engine/assets/ComponentRegistry.h"

namespace engine {

void CanvasGroup::SetAlpha(float alpha) {
    // Clamped before the comparison, so setting 1.5 on a group already at 1 sends no notice.
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    if (alpha == m_alpha) return;
    m_alpha = alpha;
    Changed();
}

void CanvasGroup::SetInteractable(bool value) {
    if (value == m_interactable) return;
    m_interactable = value;
    Changed();
}

void CanvasGroup::SetBlocksRaycasts(bool value) {
    if (value == m_blocksRaycasts) return;
    m_blocksRaycasts = value;
    Changed();
}

void CanvasGroup::SetIgnoreParentGroups(bool value) {
    if (value == m_ignoreParentGroups) return;
    m_ignoreParentGroups = value;
    Changed();
}

void CanvasGroup::Changed() {
    auto go = gameObject();
    if (go && go->IsAlive()) UIBehaviour::NotifyCanvasGroupChanged(*go);
}

namespace {

// Walks the enabled groups from `go` upwards; `visit` returns false to stop.
template <class F>
void WalkGroups(const GameObject& go, F&& visit) {
    for (auto t = go.transform(); t; t = t->parent()) {
        auto owner = t->gameObject();
        if (!owner) continue;
        bool stop = false;
        for (auto& g : owner->GetComponents<CanvasGroup>()) {
            if (!g->isActiveAndEnabled()) continue;
            if (!visit(*g)) return;
            // Stops only after this object: its remaining groups are still visited, whichever of
            // them ignores the parents.
            if (g->ignoreParentGroups()) stop = true;
        }
        if (stop) return;
    }
}

} // namespace

// Two nested groups of 0.5 give 0.25; if the inner one ignores its parents, the result is 0.5.
float CanvasGroup::CombinedAlpha(const GameObject& go) {
    float a = 1;
    WalkGroups(go, [&](const CanvasGroup& g) { a *= g.alpha(); return true; });
    return a;
}

bool CanvasGroup::AllowsInteraction(const GameObject& go) {
    bool allowed = true;
    // The assigned value is also the visitor's answer, so the first group that refuses ends the
    // walk and leaves `allowed` false.
    WalkGroups(go, [&](const CanvasGroup& g) { return allowed = g.interactable(); });
    return allowed;
}

bool CanvasGroup::AllowsRaycasts(const GameObject& go) {
    bool allowed = true;
    WalkGroups(go, [&](const CanvasGroup& g) { return allowed = g.blocksRaycasts(); });
    return allowed;
}

} // namespace engine

namespace engine {
namespace {

[[maybe_unused]] const bool kRegistered = (ComponentRegistry::Register<CanvasGroup>("CanvasGroup",
    FieldTable<CanvasGroup>()
        .Field("alpha", &CanvasGroup::alpha, &CanvasGroup::SetAlpha)
        .Field("interactable", &CanvasGroup::interactable, &CanvasGroup::SetInteractable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts, &CanvasGroup::SetBlocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups, &CanvasGroup::SetIgnoreParentGroups)), true);

} // namespace
} // namespace engine
