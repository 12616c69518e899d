/*
 * Registers the window's two buttons and tells their clicks apart by pointer in one handler. The
 * close button closes this panel. The reset button resets nothing itself: it creates the confirm
 * panel through the UI root, and this panel does not close itself then.
 */
#include "game/Game/ui/UIPanelSettings.h"

#include "game/Game/ui/GameAudio.h"
#include "game/Game/ui/GameUI.h"
#include "game/Game/ui/UIPanelConfirm.h"

#include "framework/ui/UIRoot.h"

#include "engine/core/Debug.h"

namespace game {

void UIPanelSettings::OnBindCompsAndEvents() {
    m_BtnClose_Button = GetComponentByName<engine::Button>("BtnClose");
    m_BtnReset_Button = GetComponentByName<engine::Button>("BtnReset");
    VELA_UI_COMPONENT_MEMBER(m_BtnClose_Button);
    VELA_UI_COMPONENT_MEMBER(m_BtnReset_Button);
    BindEvent(m_BtnClose_Button);
    BindEvent(m_BtnReset_Button);
}

void UIPanelSettings::OnUnbindCompsAndEvents() {
    UnbindEvent(m_BtnClose_Button);
    UnbindEvent(m_BtnReset_Button);
}

void UIPanelSettings::OnClicked(const std::shared_ptr<engine::Button>& button) {
    GameAudio::PlayClick();
    if (button == m_BtnClose_Button) {
        engine::Debug::Log("UIPanelSettings: close");
        // The null argument is the only one given, so the caller supplies nothing to run or pass
        // on here.
        CloseSelf(nullptr);
    } else if (button == m_BtnReset_Button) {
        engine::Debug::Log("UIPanelSettings: reset progress?");
        parentUIRoot()->CreatePanel<UIPanelConfirm>(kUIPanelConfirmPath);
    }
}

void UIPanelSettings::OnFocusChanged(bool got) { LogFocusChange(panelId(), got); }

} // namespace game
