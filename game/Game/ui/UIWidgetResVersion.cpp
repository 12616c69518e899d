/*
 * Writes the version with a fixed prefix into one bound text; before binding, setting does nothing
 * and reading gives an empty string.
 */
#include "game/Game/ui/UIWidgetResVersion.h"

namespace game {

void UIWidgetResVersion::OnBindCompsAndEvents() {
    m_Value_Text = GetComponentByName<engine::Text>("Value");
    VELA_UI_COMPONENT_MEMBER(m_Value_Text);
}

void UIWidgetResVersion::SetVersion(const std::string& version) {
    if (m_Value_Text) m_Value_Text->SetText("Resources " + version);
}

std::string UIWidgetResVersion::shownText() const { return m_Value_Text ? m_Value_Text->text() : std::string(); }

} // namespace game
