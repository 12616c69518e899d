#pragma once
// The sample game's Levels list: a window over the main screen with the
// rewards in a horizontal single-row list and the levels in a vertical grid
// of three columns, both virtualised (vela::UIGridView): only the cells in
// view exist, filled from a template cell as they scroll in. It closes on
// Escape and on its close button "X". The main panel's "Levels" button opens
// it (LevelsPanelHook.h) with the game's level table; closing writes the
// levels last in view to the log.
//
//   auto levels = root.CreatePanel<game::UIPanelLevels>(game::kUIPanelLevelsPath);
//   levels->ShowLevels(game::LevelTable::FromLvCfg());
#include "framework/ui/ControlBinder.h"
#include "framework/ui/UIPanel.h"
#include "framework/ui/listview/UIGridCells.h"
#include "framework/ui/listview/UIGridView.h"

#include "engine/ui/Text.h"
#include "engine/ui/controls/Button.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace game {

inline constexpr const char* kUIPanelLevelsPath = "Prefabs/UIPanelLevels.prefab";

// Where the list reads its levels (0-based indexes).
struct LevelTable {
    std::function<int64_t()> count;
    std::function<std::string(int64_t)> name;
    std::function<int64_t(int64_t)> enemies;

    // The game's level table, the assembly "LvCfg".
    static LevelTable FromLvCfg();
};

class UIPanelLevels : public vela::UIPanel {
public:
    static constexpr int kRewardCount = 30;

    // Lists the table's levels from the first one, and the rewards.
    void ShowLevels(LevelTable table);
    const std::shared_ptr<vela::UIGridView>& levelList() const { return m_LevelList_UIGridView; }
    const std::shared_ptr<vela::UIGridView>& rewardList() const { return m_RewardList_UIGridView; }
    // "No. 12" and "Cave-2" and "8 enemies": what a level's cell shows.
    static std::string LevelNumberText(int index) { return "No. " + std::to_string(index + 1); }
    static std::string EnemiesText(int64_t enemies) { return std::to_string(enemies) + " enemies"; }
    // The coins of the reward at `index`.
    static int RewardCoins(int index) { return 50 * (index + 1); }

protected:
    void OnBindCompsAndEvents() override;
    void OnCreating() override;
    void OnDestroying() override;

private:
    // What a level's cell shows, found once per cell object.
    struct LevelCell {
        explicit LevelCell(const std::shared_ptr<engine::RectTransform>& cell);
        std::shared_ptr<engine::Text> number, name, enemies;
    };
    struct RewardCell {
        explicit RewardCell(const std::shared_ptr<engine::RectTransform>& cell);
        std::shared_ptr<engine::Text> amount;
    };
    void ShowLevel(int index, LevelCell& cell);
    void ShowReward(int index, RewardCell& cell);

    vela::ControlBinder m_Controls{*this};
    vela::UIGridCells<LevelCell> m_LevelCells;
    vela::UIGridCells<RewardCell> m_RewardCells;
    std::shared_ptr<engine::Text> m_Title_Text;
    std::shared_ptr<vela::UIGridView> m_LevelList_UIGridView;
    std::shared_ptr<engine::RectTransform> m_LevelCell_RectTransform;
    std::shared_ptr<vela::UIGridView> m_RewardList_UIGridView;
    std::shared_ptr<engine::RectTransform> m_RewardCell_RectTransform;
    LevelTable m_Levels;
};

} // namespace game
