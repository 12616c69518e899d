// Typed list cells (vela::UIGridCells): a cell's holder is made once per cell
// object, the fill callback gets it for whichever object shows an index, and a
// cell template without a part the holder needs stops the list with its name.
#include "ListViewFixture.h"

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "framework/ui/listview/UIGridCells.h"

#include <set>
#include <string>

namespace {

using engine::RectTransform;
using vela::UIGridView;

// What the cell shows, found once: its label.
struct LabelCell {
    static inline int made = 0;
    explicit LabelCell(const std::shared_ptr<RectTransform>& cell) : label(vela::CellPart<engine::Text>(cell, "Label")) { ++made; }
    std::shared_ptr<engine::Text> label;
    int fills = 0;
};

// A vertical list of 100 x 100 cells, one column, on the 400 x 400 view:
// four rows show, and five cell objects cover a scroll between rows.
class UIGridCellsTest : public vela::test::ListViewFixture {
protected:
    void SetUp() override {
        ListViewFixture::SetUp();
        LabelCell::made = 0;
        grid = view->gameObject()->AddComponent<UIGridView>();
        grid->SetContent(content);
        grid->SetMovementDirection(vela::UIScrollRect::MovementAxis::Vertical);
        grid->SetConstraint(UIGridView::Constraint::FixedColumnCount);
        grid->SetConstraintCount(1);
        templateCell = MakeRect("Cell", view, {0, 0}, {100, 100});
        MakeRect("Label", templateCell, {0, 0}, {100, 100})->gameObject()->AddComponent<engine::Text>();
        templateCell->gameObject()->SetActive(false);
    }
    std::shared_ptr<UIGridView> grid;
    std::shared_ptr<RectTransform> templateCell;
    vela::UIGridCells<LabelCell> cells;
};

TEST_F(UIGridCellsTest, EachCellObjectGetsOneHolderThatTheFillCallbackReceivesForEveryIndexItShows) {
    cells.Init(grid, templateCell, [](int index, LabelCell& cell) {
        cell.label->SetText("item " + std::to_string(index));
        ++cell.fills;
    });
    grid->StartShow(500, false);
    Frames(1);
    const size_t shownFirst = grid->visibleIndexes().size();
    ASSERT_GE(shownFirst, 4u);
    EXPECT_EQ(static_cast<size_t>(LabelCell::made), cells.madeCount());
    for (int i : grid->visibleIndexes()) {
        SCOPED_TRACE(i);
        LabelCell* cell = cells.Find(grid, i);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->label->text(), "item " + std::to_string(i));
        EXPECT_EQ(cell->label->gameObject()->transform()->parent(), grid->GetCellRT(i)) << "the holder's part is in its own cell";
    }

    // Far down the list: the same few objects, their holders filled again.
    grid->JumpTo(400, true);
    Frames(1);
    EXPECT_EQ(grid->visibleIndexes().front(), 400);
    for (int i : grid->visibleIndexes()) EXPECT_EQ(cells.Find(grid, i)->label->text(), "item " + std::to_string(i));
    EXPECT_LE(LabelCell::made, static_cast<int>(shownFirst) + 2) << "holders are made per object, not per index";
    EXPECT_EQ(cells.Find(grid, 0), nullptr) << "not shown";
}

TEST_F(UIGridCellsTest, ACellTemplateWithoutAPartTheHolderNeedsIsRefusedNamingIt) {
    engine::Object::DestroyImmediate(templateCell->Find("Label")->gameObject());
    cells.Init(grid, templateCell, [](int, LabelCell&) {});
    try {
        grid->StartShow(10, false);
        ADD_FAILURE() << "a cell was made without its label";
    } catch (const engine::KeyNotFoundException& e) {
        EXPECT_NE(std::string(e.what()).find("the list cell has no \"Label\""), std::string::npos) << e.what();
    }
    EXPECT_EQ(content->childCount(), 0) << "no half-made cell is left";
}

TEST_F(UIGridCellsTest, AGridThatOutlivesItsCellsFillsNothing) {
    int fills = 0;
    {
        vela::UIGridCells<LabelCell> shortLived;
        shortLived.Init(grid, templateCell, [&](int, LabelCell&) { ++fills; });
        grid->StartShow(10, false);
    }
    const int before = fills;
    EXPECT_GT(before, 0);
    grid->RefreshAll();
    EXPECT_EQ(fills, before);
}

} // namespace
