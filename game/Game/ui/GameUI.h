#pragma once
// The sample game's UI: its root "Main" and the templates of its panels.
// OpenMainScreen puts up the first screen (UIPanelMain); the main panel opens
// the settings (UIPanelSettings), which open the confirm dialog
// (UIPanelConfirm). The panels write their focus changes to the log
// ("UIPanelMain: focus gained"), which the demo shows.
#include "framework/ui/UIRoot.h"

#include <memory>
#include <string>

namespace game {

class UIPanelMain;

inline constexpr const char* kMainRootId = "Main";
inline constexpr int kMainRootStartOrder = 100;
inline constexpr int kMainRootEndOrder = 999;
inline constexpr const char* kUIPanelMainPath = "Prefabs/UIPanelMain.prefab";
inline constexpr const char* kUIPanelSettingsPath = "Prefabs/UIPanelSettings.prefab";
inline constexpr const char* kUIPanelConfirmPath = "Prefabs/UIPanelConfirm.prefab";

// The root "Main" (made on first use) and the main panel in it, showing `resVersion`.
std::shared_ptr<UIPanelMain> OpenMainScreen(const std::string& resVersion);

// "<panel id>: focus gained" / "... lost" in the platform log.
void LogFocusChange(const std::string& panelId, bool got);

} // namespace game
