/*
 * Opens the main panel in its UI root and words the focus log lines.
 */
#include "game/Game/ui/GameUI.h"

#include "game/Game/ui/UIPanelMain.h"

#include "framework/ui/UIManager.h"

#include "engine/core/Debug.h"

namespace game {

std::shared_ptr<UIPanelMain> OpenMainScreen(const std::string& resVersion) {
    auto& ui = vela::UIManager::GetInstance();
    // The root is looked up before it is made, so a second call puts its panel in the same root.
    vela::UIRoot& root = ui.ExistRoot(kMainRootId) ? ui.GetRoot(kMainRootId)
                                                   : ui.CreateRoot(kMainRootId, kMainRootStartOrder, kMainRootEndOrder);
    auto main = root.CreatePanel<UIPanelMain>(kUIPanelMainPath);
    main->SetResVersion(resVersion);
    return main;
}

void LogFocusChange(const std::string& panelId, bool got) {
    engine::Debug::Log(panelId + (got ? ": focus gained" : ": focus lost"));
}

} // namespace game
