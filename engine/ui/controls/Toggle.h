#pragma once
// An on/off switch. A left click flips it; onValueChanged gets the new value
// on every change (SetIsOnWithoutNotify changes it quietly). The graphic (the
// check mark) is shown while on. Toggles of one ToggleGroup are exclusive:
// turning one on turns the others off, and unless the group allows switching
// off, the last one that is on cannot be turned off.
#include "engine/ui/controls/Selectable.h"
#include "engine/ui/controls/UIEvent.h"

#include <memory>
#include <vector>

namespace engine {

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
public:
    bool isOn() const { return m_isOn; }
    void SetIsOn(bool value) { Set(value, true); }
    void SetIsOnWithoutNotify(bool value) { Set(value, false); }
    UIEvent<bool>& onValueChanged() { return m_onValueChanged; }
    const UIEvent<bool>& onValueChanged() const { return m_onValueChanged; }

    std::shared_ptr<Graphic> graphic() const { return m_graphic; }
    void SetGraphic(std::shared_ptr<Graphic> g);
    std::shared_ptr<ToggleGroup> group() const { return m_group.lock(); }
    void SetGroup(const std::shared_ptr<ToggleGroup>& group);

    void OnPointerClick(PointerEventData& eventData) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class ToggleGroup;
    void Set(bool value, bool notify);
    void ShowGraphic();

    bool m_isOn = true;
    UIEvent<bool> m_onValueChanged;
    std::shared_ptr<Graphic> m_graphic;
    std::weak_ptr<ToggleGroup> m_group;
};

class ToggleGroup : public UIBehaviour {
public:
    bool allowSwitchOff() const { return m_allowSwitchOff; }
    void SetAllowSwitchOff(bool value) { m_allowSwitchOff = value; }
    bool AnyTogglesOn() const;
    bool AnyTogglesOnBesides(const Toggle& toggle) const;
    std::vector<std::shared_ptr<Toggle>> ActiveToggles() const;
    void SetAllTogglesOff(bool notify = true);

private:
    friend class Toggle;
    void Register(const std::shared_ptr<Toggle>& t);
    void Unregister(const Toggle* t);
    void NotifyToggleOn(const Toggle& on, bool notify);

    bool m_allowSwitchOff = false;
    std::vector<std::weak_ptr<Toggle>> m_toggles;
};

} // namespace engine
