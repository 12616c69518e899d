#pragma once
// The update-error alert: a message that fits its text and one button.
#include "engine/core/Behaviour.h"
#include "engine/ui/Text.h"
#include "engine/ui/controls/Button.h"
#include "framework/ui/PreferredSizeFitter.h"

#include <memory>
#include <optional>
#include <string>

namespace vela {

class UIPanelUpdateErrorAlert : public engine::Behaviour {
public:
    std::shared_ptr<engine::Text> m_Content_TMPText;
    std::shared_ptr<engine::Text> m_ConfirmTxt_TMPText;
    std::shared_ptr<PreferredSizeFitter> m_Content_PreferredSizeFitter;
    std::shared_ptr<engine::Button> m_BtnConfirm;

    // A none or empty confirmTxt shows the text of "AlertBtnTxt_Confirm".
    void Init(const std::string& content, const std::optional<std::string>& confirmTxt, engine::Action<> onConfirm);

    static void RegisterComponentType();
};

} // namespace vela
