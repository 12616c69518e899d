#pragma once
// The app-update tip: the notice, the reward amount, a download button and,
// for an optional update, a close button.
#include "engine/core/Behaviour.h"
#include "engine/ui/Text.h"
#include "engine/ui/controls/Button.h"
#include "framework/verupdate/TargetVerInfo.h"

#include <memory>
#include <optional>
#include <string>

namespace vela {

class UIPanelAppUpdateTip : public engine::Behaviour {
public:
    std::shared_ptr<engine::Text> m_Content;
    std::shared_ptr<engine::Text> m_RewardNum;
    std::shared_ptr<engine::Button> m_BtnDownload;
    std::shared_ptr<engine::Button> m_BtnClose;

    void Init(const std::optional<std::string>& content, const AppUpdateRewardDict& rewardDict, bool allowIgnore,
              engine::Action<> onClickDownload, engine::Action<> onClickClose);

    static void RegisterComponentType();
};

} // namespace vela
