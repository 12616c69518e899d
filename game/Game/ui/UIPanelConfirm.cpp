/*
 * Turns the two buttons and the Escape key into a single recorded answer, then closes the panel.
 * OnClicked and OnEscButtonPressed both end in Answer, which keeps the result in m_Answer.
 */
#include "game/Game/ui/UIPanelConfirm.h"

#include "game/Game/ui/GameAudio.h"
#include "game/Game/ui/GameUI.h"

#include "engine/core/Debug.h"

namespace game {

void UIPanelConfirm::OnBindCompsAndEvents() {
    m_BtnYes_Button = GetComponentByName<engine::Button>("BtnYes");
    m_BtnNo_Button = GetComponentByName<engine::Button>("BtnNo");
    VELA_UI_COMPONENT_MEMBER(m_BtnYes_Button);
    VELA_UI_COMPONENT_MEMBER(m_BtnNo_Button);
    BindEvent(m_BtnYes_Button);
    BindEvent(m_BtnNo_Button);
}

void UIPanelConfirm::OnUnbindCompsAndEvents() {
    UnbindEvent(m_BtnYes_Button);
    UnbindEvent(m_BtnNo_Button);
}

void UIPanelConfirm::OnClicked(const std::shared_ptr<engine::Button>& button) {
    GameAudio::PlayClick();
    if (button == m_BtnYes_Button) Answer("yes");
    else if (button == m_BtnNo_Button) Answer("no");
}

void UIPanelConfirm::OnEscButtonPressed() { Answer("no"); }

void UIPanelConfirm::Answer(const std::string& answer) {
    // A non-empty m_Answer means the question is settled: a further click or Escape before the
    // panel is gone neither changes the answer nor asks to close again.
    if (!m_Answer.empty()) return;
    m_Answer = answer;
    engine::Debug::Log("UIPanelConfirm: answered " + answer);
    CloseSelf(nullptr);
}

void UIPanelConfirm::OnFocusChanged(bool got) { LogFocusChange(panelId(), got); }

} // namespace game
