#pragma once
// A yes-or-no question over the settings. It takes the focus while it is up;
// clicks around it are swallowed, Escape answers "No" (its Escape type is
// Custom, so OnEscButtonPressed does it).
#include "framework/ui/UIPanel.h"

#include "engine/ui/controls/Button.h"

#include <memory>
#include <string>

namespace game {

class UIPanelConfirm : public vela::UIPanel {
public:
    // "yes" or "no" once answered; empty before.
    const std::string& answer() const { return m_Answer; }

protected:
    void OnBindCompsAndEvents() override;
    void OnUnbindCompsAndEvents() override;
    void OnClicked(const std::shared_ptr<engine::Button>& button) override;
    void OnEscButtonPressed() override;
    void OnFocusChanged(bool got) override;

private:
    void Answer(const std::string& answer);

    std::shared_ptr<engine::Button> m_BtnYes_Button;
    std::shared_ptr<engine::Button> m_BtnNo_Button;
    std::string m_Answer;
};

} // namespace game
