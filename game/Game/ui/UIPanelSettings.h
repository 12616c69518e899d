#pragma once
// The settings, opened over the main panel: a dimming background, the
// "open" and "close" animations, and three ways out (Escape, a click around
// the window, the close button "X"). "Reset progress" asks first
// (UIPanelConfirm).
#include "framework/ui/UIPanel.h"

#include "engine/ui/controls/Button.h"

#include <memory>

namespace game {

class UIPanelSettings : public vela::UIPanel {
protected:
    void OnBindCompsAndEvents() override;
    void OnUnbindCompsAndEvents() override;
    void OnClicked(const std::shared_ptr<engine::Button>& button) override;
    void OnFocusChanged(bool got) override;

private:
    std::shared_ptr<engine::Button> m_BtnClose_Button;
    std::shared_ptr<engine::Button> m_BtnReset_Button;
};

} // namespace game
