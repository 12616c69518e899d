/*
 * Looks up the title and the two buttons by object name, registers the buttons for clicks, and
 * puts the version widget on its own object when the panel is created. Clicks on both buttons
 * arrive in one handler, which plays the click sound and then compares pointers to choose the
 * panel to open. SetResVersion goes through the widget made in OnCreating, so it may be called
 * only after the panel was created.
 */
#include "game/Game/ui/UIPanelMain.h"

#include "game/Game/ui/GameAudio.h"
#include "game/Game/ui/GameUI.h"
#include "game/Game/ui/LevelsPanelHook.h"
#include "game/Game/ui/UIPanelSettings.h"
#include "game/Game/ui/UIWidgetResVersion.h"

#include "framework/ui/UIRoot.h"

#include "engine/core/Debug.h"

namespace game {

void UIPanelMain::OnBindCompsAndEvents() {
    m_Title_Text = GetComponentByName<engine::Text>("Title");
    m_BtnSettings_Button = GetComponentByName<engine::Button>("BtnSettings");
    m_BtnLevels_Button = GetComponentByName<engine::Button>("BtnLevels");
    VELA_UI_COMPONENT_MEMBER(m_Title_Text);
    VELA_UI_COMPONENT_MEMBER(m_BtnSettings_Button);
    VELA_UI_COMPONENT_MEMBER(m_BtnLevels_Button);
    BindEvent(m_BtnSettings_Button);
    BindEvent(m_BtnLevels_Button);
}

void UIPanelMain::OnCreating() {
    // The version line is a widget of its own, on the template's "ResVersion" object.
    m_ResVersion = CreateWidget<UIWidgetResVersion>("ResVersion", GetComponentByName<vela::UIWidgetBehaviour>("ResVersion"));
}

void UIPanelMain::OnUnbindCompsAndEvents() {
    UnbindEvent(m_BtnSettings_Button);
    UnbindEvent(m_BtnLevels_Button);
}

void UIPanelMain::SetResVersion(const std::string& resVersion) { m_ResVersion->SetVersion(resVersion); }

void UIPanelMain::OnClicked(const std::shared_ptr<engine::Button>& button) {
    GameAudio::PlayClick();
    if (button == m_BtnSettings_Button) {
        engine::Debug::Log("UIPanelMain: Settings");
        parentUIRoot()->CreatePanel<UIPanelSettings>(kUIPanelSettingsPath);
    } else if (button == m_BtnLevels_Button) {
        engine::Debug::Log("UIPanelMain: Levels");
        // The opener is tested in the condition: with none registered it is empty, and the click
        // ends in a log line.
        if (LevelsPanelOpener open = levelsPanelOpener()) open(*parentUIRoot());
        else engine::Debug::Log("UIPanelMain: no Levels list in this build");
    }
}

void UIPanelMain::OnFocusChanged(bool got) { LogFocusChange(panelId(), got); }

} // namespace game
