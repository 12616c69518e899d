/*
 * Registers an opener while static initializers run, so the main panel can open the list without
 * naming this class. The opener creates the panel first and then hands it a level table; binding
 * has to find the grids and template cells before the creation step connects them to their fill
 * callbacks. Rewards have a fixed count and start at creation, while levels wait for the table.
 * From then on the grids ask for cells by 0-based index, and the callbacks turn each index into
 * text.
 */
#include "game/Game/ui/UIPanelLevels.h"

#include "game/Game/ui/GameAudio.h"
#include "game/Game/ui/LevelsPanelHook.h"
#include "game/common/GameModule.h"

#include "framework/ui/UIRoot.h"

#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/ui/Text.h"

namespace game {

namespace {

// The main panel's "Levels" button opens this list, filled from the game's level table.
[[maybe_unused]] const bool kOpenerSet = (SetLevelsPanelOpener([](vela::UIRoot& root) {
    root.CreatePanel<UIPanelLevels>(kUIPanelLevelsPath)->ShowLevels(LevelTable::FromLvCfg());
}), true);

} // namespace

// Looks the type up once, so a missing module throws here and not while cells fill. The three
// functions keep a plain pointer to it, so the module must stay loaded as long as the table is
// used.
LevelTable LevelTable::FromLvCfg() {
    const engine::AssemblyType* lvCfg = &FindType("LvCfg", "LvCfg");
    return {[lvCfg] { return std::get<int64_t>(lvCfg->CallStatic("LevelCount")); },
            [lvCfg](int64_t index) { return std::get<std::string>(lvCfg->CallStatic("LevelName", {index})); },
            [lvCfg](int64_t index) { return std::get<int64_t>(lvCfg->CallStatic("EnemyCount", {index})); }};
}

UIPanelLevels::LevelCell::LevelCell(const std::shared_ptr<engine::RectTransform>& cell)
    : number(vela::CellPart<engine::Text>(cell, "Number")), name(vela::CellPart<engine::Text>(cell, "Name")),
      enemies(vela::CellPart<engine::Text>(cell, "Enemies")) {}

UIPanelLevels::RewardCell::RewardCell(const std::shared_ptr<engine::RectTransform>& cell)
    : amount(vela::CellPart<engine::Text>(cell, "Amount")) {}

void UIPanelLevels::OnBindCompsAndEvents() {
    m_Title_Text = GetComponentByName<engine::Text>("Title");
    m_LevelList_UIGridView = GetComponentByName<vela::UIGridView>("LevelList");
    m_LevelCell_RectTransform = GetComponentByName<engine::RectTransform>("LevelCell");
    m_RewardList_UIGridView = GetComponentByName<vela::UIGridView>("RewardList");
    m_RewardCell_RectTransform = GetComponentByName<engine::RectTransform>("RewardCell");
    // Later steps use these four without checking them again, so a broken template stops here. The
    // title is not required, as nothing here writes to it.
    if (!m_LevelList_UIGridView || !m_LevelCell_RectTransform || !m_RewardList_UIGridView || !m_RewardCell_RectTransform)
        throw engine::InvalidOperationException("UIPanelLevels: the template lacks its lists or their cells");
    VELA_UI_COMPONENT_MEMBER(m_Title_Text);
    VELA_UI_COMPONENT_MEMBER(m_LevelList_UIGridView);
    VELA_UI_COMPONENT_MEMBER(m_RewardList_UIGridView);
    m_Controls.OnClick("BtnClose", [this] {
        GameAudio::PlayClick();
        CloseSelf(nullptr);
    });
}

void UIPanelLevels::OnCreating() {
    m_LevelCells.Init(m_LevelList_UIGridView, m_LevelCell_RectTransform,
                      [this](int index, LevelCell& cell) { ShowLevel(index, cell); });
    m_RewardCells.Init(m_RewardList_UIGridView, m_RewardCell_RectTransform,
                       [this](int index, RewardCell& cell) { ShowReward(index, cell); });
    m_RewardList_UIGridView->StartShow(kRewardCount, false);
}

void UIPanelLevels::OnDestroying() {
    // Where the player had scrolled to, for the log.
    const std::vector<int>& shown = m_LevelList_UIGridView->visibleIndexes();
    // An empty list has no front or back to read. Indexes 0 to 11 are logged as levels 1 to 12.
    if (!shown.empty())
        engine::Debug::Log("UIPanelLevels: closed showing levels " + std::to_string(shown.front() + 1) + " to " +
                           std::to_string(shown.back() + 1));
}

void UIPanelLevels::ShowLevels(LevelTable table) {
    // Stored before StartShow, because filling a cell reads m_Levels. A table without a count
    // function lists nothing.
    m_Levels = std::move(table);
    const int64_t count = m_Levels.count ? m_Levels.count() : 0;
    engine::Debug::Log("UIPanelLevels: " + std::to_string(count) + " levels");
    m_LevelList_UIGridView->StartShow(static_cast<int32_t>(count), false);
}

void UIPanelLevels::ShowLevel(int index, LevelCell& cell) {
    cell.number->SetText(LevelNumberText(index));
    cell.name->SetText(m_Levels.name(index));
    cell.enemies->SetText(EnemiesText(m_Levels.enemies(index)));
}

// Index 0 shows 50 and the last, 29, shows 1500.
void UIPanelLevels::ShowReward(int index, RewardCell& cell) { cell.amount->SetText(std::to_string(RewardCoins(index))); }

} // namespace game
