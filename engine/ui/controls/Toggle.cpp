/*
 * Switches a toggle on or off and keeps the toggles of a group exclusive. A click or a setter ends
 * in Toggle::Set, which may refuse, then stores the state, has the group turn the others off,
 * updates the graphic and calls the listeners. The group holds weak references, and toggles join
 * it in OnEnable and leave it in OnDisable, so disabled ones take no part.
 */
#include "engine/ui/controls/Toggle.h"

#include "engine/ui/Graphic.h"

#include <algorithm>
#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/UIComponentFields.h"
#include "engine/ui/controls/UIEventFields.h"

namespace engine {

void Toggle::SetGraphic(std::shared_ptr<Graphic> g) {
    m_graphic = std::move(g);
    ShowGraphic();
}

void Toggle::SetGroup(const std::shared_ptr<ToggleGroup>& group) {
    if (auto old = m_group.lock()) old->Unregister(this);
    m_group = group;
    // An inactive toggle only remembers the group; OnEnable registers it later.
    if (group && IsActive()) {
        group->Register(SharedFrom<Toggle>());
        if (m_isOn) group->NotifyToggleOn(*this, true);
    }
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (auto g = m_group.lock()) g->Register(SharedFrom<Toggle>());
    ShowGraphic();
}

void Toggle::OnDisable() {
    if (auto g = m_group.lock()) g->Unregister(this);
    Selectable::OnDisable();
}

void Toggle::Set(bool value, bool notify) {
    if (value == m_isOn) return;
    auto group = m_group.lock();
    // Refuses to turn off the last one. With A and B both on, A may go off; B alone may not,
    // unless the group allows it.
    if (!value && group && IsActive() && !group->allowSwitchOff() && !group->AnyTogglesOnBesides(*this)) return;
    m_isOn = value;
    // The state is stored before this call, so listeners of the toggles being turned off already
    // see this one on.
    if (m_isOn && group && IsActive()) group->NotifyToggleOn(*this, notify);
    ShowGraphic();
    if (notify) {
        auto keep = SharedFrom<Toggle>();
        m_onValueChanged.Invoke(m_isOn);
    }
}

void Toggle::ShowGraphic() {
    if (engine::IsAlive(m_graphic)) m_graphic->CrossFadeAlpha(m_isOn ? 1.0f : 0.0f, 0, true);
}

void Toggle::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button != PointerButton::Left) return;
    if (!IsActive() || !IsInteractable()) return;
    SetIsOn(!m_isOn);
}

void ToggleGroup::Register(const std::shared_ptr<Toggle>& t) {
    // Removing it first keeps a toggle from being listed twice; registering again moves it to the
    // end.
    Unregister(t.get());
    m_toggles.push_back(t);
}

void ToggleGroup::Unregister(const Toggle* t) {
    m_toggles.erase(std::remove_if(m_toggles.begin(), m_toggles.end(), [&](auto& w) {
                        auto s = w.lock();
                        return !s || s.get() == t;
                    }),
                    m_toggles.end());
}

std::vector<std::shared_ptr<Toggle>> ToggleGroup::ActiveToggles() const {
    std::vector<std::shared_ptr<Toggle>> out;
    for (auto& w : m_toggles)
        if (auto t = w.lock(); t && t->IsAlive() && t->isOn()) out.push_back(t);
    return out;
}

bool ToggleGroup::AnyTogglesOn() const { return !ActiveToggles().empty(); }

bool ToggleGroup::AnyTogglesOnBesides(const Toggle& toggle) const {
    for (auto& t : ActiveToggles())
        if (t.get() != &toggle) return true;
    return false;
}

void ToggleGroup::NotifyToggleOn(const Toggle& on, bool notify) {
    // Works on a copy, since a listener called below may enable, disable or regroup toggles and so
    // change m_toggles.
    auto toggles = m_toggles;
    for (auto& w : toggles) {
        auto t = w.lock();
        if (!t || t.get() == &on || !t->isOn()) continue;
        // Switching the others off is always allowed: one of the group stays on.
        t->m_isOn = false;
        t->ShowGraphic();
        if (notify) t->m_onValueChanged.Invoke(false);
    }
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
    bool old = m_allowSwitchOff;
    // Toggle::Set would refuse to turn off the last toggle, so the permission is lent for the loop
    // and then put back.
    m_allowSwitchOff = true;
    for (auto& t : ActiveToggles()) t->Set(false, notify);
    m_allowSwitchOff = old;
}

} // namespace engine

namespace engine {
namespace {

// The isOn field uses the quiet setter, so setting it from a template does not call
// onValueChanged.
[[maybe_unused]] const bool kRegistered =
    (ComponentRegistry::Register<Toggle>("Toggle",
         FieldTable<Toggle>()
             .Include(SelectableFields())
             .Field("graphic", &Toggle::graphic, &Toggle::SetGraphic)
             .Field("group", &Toggle::group, &Toggle::SetGroup)
             .Field("isOn", &Toggle::isOn, &Toggle::SetIsOnWithoutNotify)
             .Event("onValueChanged", [](auto& t) -> auto& { return t.onValueChanged(); })),
     ComponentRegistry::Register<ToggleGroup>("ToggleGroup",
         FieldTable<ToggleGroup>().Field("allowSwitchOff", &ToggleGroup::allowSwitchOff, &ToggleGroup::SetAllowSwitchOff)),
     true);

} // namespace
} // namespace engine
