// The sample game's Levels list on its own template, driven by real drags
// and keys on the manual clock: a vertical grid of 10,000 levels in three
// columns and a single row of rewards, filled as cells scroll into view.
#include "UIPanelFixture.h"

#include "game/Game/ui/UIPanelLevels.h"

#include "engine/ui/Text.h"

#include <set>
#include <string>
#include <vector>

namespace {

using engine::Input;
using engine::Vector2;
using game::UIPanelLevels;

// Each test starts with the panel open and two frames run, so the lists are laid out and their
// first cells filled before a test body looks at them. The name callback counts its calls in
// fills, which tells a cell filled once from one filled again.
class UIPanelLevelsTest : public vela::test::UIPanelFixture {
protected:
    void SetUp() override {
        UIPanelFixture::SetUp();
        root = &ui().CreateRoot("Main", 100, 999);
        levels = root->CreatePanel<UIPanelLevels>(game::kUIPanelLevelsPath);
        // The callbacks give the number of levels and, for a zero-based level index, its name and
        // its enemy count. The last one cycles through 0 to 6, so level index 9 shows "2 enemies"
        // and neighbouring cells differ.
        levels->ShowLevels({[] { return int64_t{10000}; },
                            [this](int64_t i) {
                                ++fills;
                                return "L" + std::to_string(i);
                            },
                            [](int64_t i) { return i % 7; }});
        Frames(2);
    }
    static std::string TextOf(const std::shared_ptr<engine::RectTransform>& cell, const char* child) {
        return cell->Find(child)->gameObject()->GetComponent<engine::Text>()->text();
    }
    // Every shown level cell shows its own level.
    void ExpectLevelCellsFilled() const {
        const auto& list = levels->levelList();
        for (int i : list->visibleIndexes()) {
            SCOPED_TRACE(i);
            auto cell = list->GetCellRT(i);
            // The number is one-based while the other texts use the index itself: index 7 reads
            // "No. 8", "L7" and "0 enemies". A reused cell that kept a text of its former level
            // would fail here.
            EXPECT_EQ(TextOf(cell, "Number"), "No. " + std::to_string(i + 1));
            EXPECT_EQ(TextOf(cell, "Name"), "L" + std::to_string(i));
            EXPECT_EQ(TextOf(cell, "Enemies"), std::to_string(i % 7) + " enemies");
        }
    }
    // The first step is 12 units in the drag's direction and the full distance is measured from
    // there: {0, 600} in 6 steps from y 780 goes through 792, 892 and on to 1392. The distance
    // must not be zero, as its magnitude is a divisor.
    static void Drag(Vector2 from, Vector2 by, int steps) {
        std::vector<Vector2> path{from, from + by * (12 / by.magnitude())};
        for (int i = 1; i <= steps; ++i) path.push_back(path[1] + by * (static_cast<float>(i) / steps));
        Input::SimulateDrag(path);
        Frames(static_cast<int>(path.size()) + 1);
    }

    static constexpr Vector2 kLevelListCentre{540, 780};
    static constexpr Vector2 kRewardListCentre{540, 1610};
    vela::UIRoot* root = nullptr;
    std::shared_ptr<UIPanelLevels> levels;
    int fills = 0;
};

TEST_F(UIPanelLevelsTest, ShowsTheFirstLevelsInThreeColumnsAndTheRewardsInOneRow) {
    const auto& list = levels->levelList();
    EXPECT_EQ(list->cellCount(), 10000);
    EXPECT_EQ(list->actualCellCountX(), 3);
    EXPECT_EQ(list->visibleIndexes().front(), 0);
    // 1360 / 220 is a little over 6, so six whole rows of three are the least that must show;
    // partly visible rows may add more.
    EXPECT_GE(list->visibleIndexes().size(), 18u) << "six rows of 220 in the 1360-unit list";
    ExpectLevelCellsFilled();
    EXPECT_EQ(fills, static_cast<int>(list->visibleIndexes().size())) << "each shown cell filled once";

    const auto& rewards = levels->rewardList();
    EXPECT_EQ(rewards->movementDirection(), vela::UIScrollRect::MovementAxis::Horizontal);
    EXPECT_EQ(rewards->actualCellCountY(), 1);
    EXPECT_EQ(rewards->actualCellCountX(), UIPanelLevels::kRewardCount);
    for (int i : rewards->visibleIndexes()) EXPECT_EQ(TextOf(rewards->GetCellRT(i), "Amount"), std::to_string(50 * (i + 1)));
}

TEST_F(UIPanelLevelsTest, DraggingAndFlingingScrollTheListsThroughTheEventSystem) {
    const auto& list = levels->levelList();
    std::set<engine::RectTransform*> cells;
    // Collects the distinct cell objects by address, so a cell created during the scroll, rather
    // than reused, makes the set grow.
    auto noteCells = [&] {
        for (int i : list->visibleIndexes()) cells.insert(list->GetCellRT(i).get());
    };
    noteCells();
    // A quick upward drag: the list follows and keeps going after the release.
    Drag(kLevelListCentre, {0, 600}, 6);
    const float afterDrag = list->content()->anchoredPosition().y;
    EXPECT_GT(afterDrag, 600);
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        noteCells();
    }
    // No input is simulated in the 120 frames before this, so the extra distance can only come
    // from the speed left at the release.
    EXPECT_GT(list->content()->anchoredPosition().y, afterDrag + 200) << "inertia";
    EXPECT_GT(list->visibleIndexes().front(), 20);
    ExpectLevelCellsFilled();
    EXPECT_LE(cells.size(), 24u) << "cells are reused: never more than the visible ones and a line";

    // The rewards move sideways only.
    Drag(kRewardListCentre, {-400, 0}, 4);
    Frames(30);
    EXPECT_LT(levels->rewardList()->content()->anchoredPosition().x, -300);
    EXPECT_EQ(levels->rewardList()->content()->anchoredPosition().y, 0);
}

TEST_F(UIPanelLevelsTest, EscapeClosesTheList) {
    Escape();
    // Leaves time for a close that takes several frames before the panel is looked up.
    Frames(30);
    EXPECT_FALSE(root->ExistPanel<UIPanelLevels>());
}

} // namespace
