#pragma once
// The sample game's first screen: its title, the resource version (a widget,
// UIWidgetResVersion) and two buttons, "Settings" (opens UIPanelSettings)
// and "Levels" (opens the Levels list when the build has one,
// LevelsPanelHook.h). Saved settings: focus Get, Escape swallowed, no
// background.
#include "framework/ui/UIPanel.h"

#include "engine/ui/Text.h"
#include "engine/ui/controls/Button.h"

#include <memory>
#include <string>

namespace game {

class UIWidgetResVersion;

class UIPanelMain : public vela::UIPanel {
public:
    void SetResVersion(const std::string& resVersion);
    std::string title() const { return m_Title_Text ? m_Title_Text->text() : std::string(); }
    const std::shared_ptr<UIWidgetResVersion>& resVersion() const { return m_ResVersion; }

protected:
    void OnBindCompsAndEvents() override;
    void OnCreating() override;
    void OnUnbindCompsAndEvents() override;
    void OnClicked(const std::shared_ptr<engine::Button>& button) override;
    void OnFocusChanged(bool got) override;

private:
    std::shared_ptr<engine::Text> m_Title_Text;
    std::shared_ptr<engine::Button> m_BtnSettings_Button;
    std::shared_ptr<engine::Button> m_BtnLevels_Button;
    std::shared_ptr<UIWidgetResVersion> m_ResVersion;
};

} // namespace game
