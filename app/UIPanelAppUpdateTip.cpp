/*
 * Fills the app-update tip and connects its two buttons to the opener's handlers. The component
 * fields come from the template through the reader registered at the end, and Init skips those
 * that are null.
 */
#include "app/UIPanelAppUpdateTip.h"

#include "engine/assets/ComponentRegistry.h"

namespace vela {

void UIPanelAppUpdateTip::Init(const std::optional<std::string>& content, const AppUpdateRewardDict& rewardDict,
                               bool allowIgnore, engine::Action<> onClickDownload, engine::Action<> onClickClose) {
    if (m_Content) m_Content->SetText(content.value_or(""));
    // Only the first reward, in the order of the service's answer, is shown.
    std::string reward = "0";
    // Shows the entry's value, not its key: a first entry worth 50 reads "50", and an empty
    // dictionary leaves "0".
    if (rewardDict.begin() != rewardDict.end()) reward = std::to_string(rewardDict.begin()->second);
    if (m_RewardNum) m_RewardNum->SetText(reward);
    if (m_BtnClose && m_BtnClose->gameObject()) m_BtnClose->gameObject()->SetActive(allowIgnore);
    if (m_BtnDownload) {
        // Old listeners go first, so calling Init again does not make one press fire twice.
        m_BtnDownload->onClick().RemoveAllListeners();
        m_BtnDownload->onClick().AddListener(onClickDownload);
    }
    if (m_BtnClose) {
        m_BtnClose->onClick().RemoveAllListeners();
        m_BtnClose->onClick().AddListener(onClickClose);
    }
}

void UIPanelAppUpdateTip::RegisterComponentType() {
    // The first function reads the fields from a template and the second writes them back; both
    // must use the same keys for a written panel to load again.
    engine::ComponentRegistry::Register<UIPanelAppUpdateTip>(
        "UIPanelAppUpdateTip",
        [](UIPanelAppUpdateTip& p, const engine::TemplateValue& f) {
            p.m_Content = f["m_Content"].AsComponent<engine::Text>();
            p.m_RewardNum = f["m_RewardNum"].AsComponent<engine::Text>();
            p.m_BtnDownload = f["m_BtnDownload"].AsComponent<engine::Button>();
            p.m_BtnClose = f["m_BtnClose"].AsComponent<engine::Button>();
        },
        [](const UIPanelAppUpdateTip& p, engine::TemplateWriter& f) {
            f.Set("m_Content", p.m_Content);
            f.Set("m_RewardNum", p.m_RewardNum);
            f.Set("m_BtnDownload", p.m_BtnDownload);
            f.Set("m_BtnClose", p.m_BtnClose);
        });
}

} // namespace vela
