/*
 * Fills the alert's message, button label and click handler in one call, and registers the
 * component with a reader and a writer for its four references. Init may run again on the same
 * panel, since it replaces both texts and the listener. A null reference is skipped and the
 * remaining steps still run.
 */
#include "app/UIPanelUpdateErrorAlert.h"

#include "engine/assets/ComponentRegistry.h"
#include "framework/lang/LangManager.h"

namespace vela {

void UIPanelUpdateErrorAlert::Init(const std::string& content, const std::optional<std::string>& confirmTxt,
                                   engine::Action<> onConfirm) {
    if (m_Content_TMPText) m_Content_TMPText->SetText(content);
    std::string button = confirmTxt && !confirmTxt->empty() ? *confirmTxt : LangManager::GetString("AlertBtnTxt_Confirm");
    if (m_ConfirmTxt_TMPText) m_ConfirmTxt_TMPText->SetText(button);
    // Comes after SetText because the fit depends on the new message.
    if (m_Content_PreferredSizeFitter) m_Content_PreferredSizeFitter->SetPreferredVertical();
    if (m_BtnConfirm) {
        // Clearing first keeps a second Init from stacking handlers, which would run an earlier
        // onConfirm on the same click.
        m_BtnConfirm->onClick().RemoveAllListeners();
        m_BtnConfirm->onClick().AddListener(onConfirm);
    }
}

// Reader and writer must use the same keys: a field renamed in one alone would not survive being
// written and read back.
void UIPanelUpdateErrorAlert::RegisterComponentType() {
    engine::ComponentRegistry::Register<UIPanelUpdateErrorAlert>(
        "UIPanelUpdateErrorAlert",
        [](UIPanelUpdateErrorAlert& p, const engine::TemplateValue& f) {
            p.m_Content_TMPText = f["m_Content_TMPText"].AsComponent<engine::Text>();
            p.m_ConfirmTxt_TMPText = f["m_ConfirmTxt_TMPText"].AsComponent<engine::Text>();
            p.m_Content_PreferredSizeFitter = f["m_Content_PreferredSizeFitter"].AsComponent<PreferredSizeFitter>();
            p.m_BtnConfirm = f["m_BtnConfirm"].AsComponent<engine::Button>();
        },
        [](const UIPanelUpdateErrorAlert& p, engine::TemplateWriter& f) {
            f.Set("m_Content_TMPText", p.m_Content_TMPText);
            f.Set("m_ConfirmTxt_TMPText", p.m_ConfirmTxt_TMPText);
            f.Set("m_Content_PreferredSizeFitter", p.m_Content_PreferredSizeFitter);
            f.Set("m_BtnConfirm", p.m_BtnConfirm);
        });
}

} // namespace vela
