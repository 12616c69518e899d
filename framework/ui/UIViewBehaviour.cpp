/*
 * Keeps a view's saved object list readable by position or membership, and passes the component's
 * lifecycle on to its listeners. Positional lookups share one range check in ElementAt, while the
 * membership tests scan the list and answer false for a miss.
 */
#include "framework/ui/UIViewBehaviour.h"

#include "framework/ui/UIView.h"

#include "engine/core/Errors.h"

#include <algorithm>

namespace vela {

bool UIViewBehaviour::HasSavedObject(const std::shared_ptr<engine::GameObject>& go) const {
    return std::any_of(m_OpElementList.begin(), m_OpElementList.end(),
                       [&](const UIOpElement& e) { return e.target() == go; });
}

bool UIViewBehaviour::HasSavedComponent(const std::shared_ptr<engine::GameObject>& go,
                                        const std::shared_ptr<engine::Component>& comp) const {
    for (const auto& e : m_OpElementList) {
        // Several elements may have the same target, so the scan goes on past a target whose
        // component list lacks the component.
        if (e.target() != go) continue;
        const auto& list = e.componentList();
        if (std::find(list.begin(), list.end(), comp) != list.end()) return true;
    }
    return false;
}

const UIOpElement& UIViewBehaviour::ElementAt(int index) const {
    // The negative test comes first because the index is cast to size_t below, where -1 would
    // become a huge position.
    if (index < 0 || index >= static_cast<int>(m_OpElementList.size()))
        throw engine::ArgumentOutOfRangeException("UIViewBehaviour: element index " + std::to_string(index) +
                                                  " is outside the list of " +
                                                  std::to_string(m_OpElementList.size()));
    return m_OpElementList[static_cast<size_t>(index)];
}

const std::shared_ptr<engine::GameObject>& UIViewBehaviour::GetObjectByIndex(int index) const {
    return ElementAt(index).target();
}

const std::shared_ptr<engine::Component>& UIViewBehaviour::GetComponentByIndexs(int index, int index2) const {
    return ElementAt(index).GetComponentByIndex(index2);
}

void UIViewBehaviour::OnEnable() { onEnable.Raise(); }
void UIViewBehaviour::Start() { onStart.Raise(); }
void UIViewBehaviour::OnDisable() { onDisable.Raise(); }

void UIViewBehaviour::OnDestroy() {
    // A view whose scene object goes without the framework (a scene change,
    // a destroyed parent) stops its timers and subscriptions here, so none of
    // them calls into a view that has lost its object.
    auto view = m_UIView.lock();
    // The link is cut before the view is told, so uiView() is already null for the view's own
    // clean-up and for the onDestroy listeners. The local pointer keeps the view alive through the
    // call.
    m_UIView.reset();
    if (view) view->OnBehaviourDestroyed();
    onDestroy.Raise();
}

} // namespace vela
