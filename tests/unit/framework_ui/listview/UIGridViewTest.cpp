/*
 * Drives a UIGridView through its public calls, the wheel, drags and manual frames, and compares
 * the cells it shows with a model worked out separately from world corners. The fixture's create
 * callback counts the cells made and its show callback records the indexes filled, so a test can
 * tell a reused cell from a new one and a needed fill from a needless one. The usual order is
 * Configure, StartShow, TakeShown to drop the first fills, then a change, a frame and the checks.
 * The model assumes 100 x 100 cells and a 400-unit view; tests with other sizes write out the
 * expected indexes.
 */
#include "ListViewFixture.h"

#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Input.h"
#include "framework/ui/listview/UIGridView.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace {

using engine::Input;
using engine::RectTransform;
using engine::Vector2;
using vela::UIGridView;
using vela::UIScrollRect;
using Corner = UIGridView::Corner;
using Constraint = UIGridView::Constraint;
using Axis = UIScrollRect::MovementAxis;

// Gives the corner a readable name for the failure trace; a value outside the enum gives "?".
const char* Name(Corner c) {
    switch (c) {
        case Corner::LeftUpper: return "LeftUpper";
        case Corner::RightUpper: return "RightUpper";
        case Corner::LeftLower: return "LeftLower";
        case Corner::RightLower: return "RightLower";
    }
    return "?";
}

// Both ends are included, so Indexes(0, 8) has nine entries; the result is empty when last is
// below first.
std::vector<int> Indexes(int first, int last) {
    std::vector<int> v;
    for (int i = first; i <= last; ++i) v.push_back(i);
    return v;
}

// A grid view on the 400 x 400 view: 100 x 100 cells with a centred pivot,
// made by a counting create callback and filled by a recording show callback
// (which fetches the cell it fills, as owners do).
class UIGridViewTest : public vela::test::ListViewFixture {
protected:
    // The base fixture makes the view and the content that the grid is attached to, so it runs
    // first.
    void SetUp() override {
        ListViewFixture::SetUp();
        grid = view->gameObject()->AddComponent<UIGridView>();
        grid->SetContent(content);
        grid->Init(engine::Rect(0, 0, 100, 100), {0.5f, 0.5f},
                   UIGridView::CreateCell([this](int) {
                       // The counter is not reset between the cases of a test, so checks on it
                       // compare with an earlier value or with shown plus reusable cells.
                       ++created;
                       return engine::GameObject::Create("Cell")->AddComponent<RectTransform>();
                   }),
                   UIGridView::ShowCell([this](int index) {
                       shown.push_back(index);
                       // GetCellRT throws for an index that is not shown, so this line also
                       // demands that the grid registers a cell before it asks for it to be
                       // filled.
                       filledCell = grid->GetCellRT(index);
                   }));
    }
    // Sets the shape only; callers follow it with StartShow, or with frames, before they look at
    // cells.
    void Configure(Axis axis, Corner corner, Constraint constraint, int count = 3) {
        grid->SetMovementDirection(axis);
        grid->SetStartCorner(corner);
        grid->SetConstraint(constraint);
        grid->SetConstraintCount(count);
    }
    // Returns the fills since the last call and forgets them. Sorting drops the order of filling,
    // but an index filled twice stays in twice and fails the comparison. The clear is needed
    // because a moved-from vector has no promised content.
    std::vector<int> TakeShown() {
        std::vector<int> s = std::move(shown);
        shown.clear();
        std::sort(s.begin(), s.end());
        return s;
    }
    // Asks about each index in turn, so the result is ascending, as the set_difference calls need.
    // The cost grows with cellCount, which is why the huge lists are read through visibleIndexes
    // instead.
    std::vector<int> ShownIndexes() const {
        std::vector<int> s;
        for (int i = 0; i < grid->cellCount(); ++i)
            if (grid->IsCellRTShowing(i)) s.push_back(i);
        return s;
    }
    // Grows as a top-anchored list scrolls on, and goes below zero as a bottom-anchored one does.
    float Y() const { return content->anchoredPosition().y; }

    // The view against the content, measured in world space from the
    // corner where index 0 sits: along the scroll axis, how far the view's
    // start edge is from the content's (D), and where a cell lies.
    struct Geometry {
        // These three flags choose the edge that distances are measured from; right matters along
        // the axis for horizontal grids, upper for vertical ones.
        bool vertical, upper, right;
        // The result is positive toward the list's far end whatever the start corner. With
        // top-anchored content moved up by 130, Along(view, content) is 130.
        float Along(const RectTransform& r, const RectTransform& contentRect) const {
            // Distance of r's start edge from the content's start edge, along the scroll axis.
            if (vertical) return upper ? WorldAt(contentRect, 1, 1) - WorldAt(r, 1, 1) : WorldAt(r, 0, 1) - WorldAt(contentRect, 0, 1);
            return right ? WorldAt(contentRect, 2, 0) - WorldAt(r, 2, 0) : WorldAt(r, 0, 0) - WorldAt(contentRect, 0, 0);
        }
    };
    // Takes the grid's settings as they are now, so a Geometry must be fetched again after
    // Configure.
    Geometry Geo() const {
        return {grid->movementDirection() == Axis::Vertical,
                grid->startCorner() == Corner::LeftUpper || grid->startCorner() == Corner::RightUpper,
                grid->startCorner() == Corner::RightUpper || grid->startCorner() == Corner::RightLower};
    }
    // The indexes whose line overlaps the view, from the geometry alone.
    std::vector<int> ExpectedVisible() const {
        // Walks all items rather than computing a first and last line, so it shares no shortcut
        // with the grid. It uses kView, and so holds only while the view is 400 units long on the
        // scroll axis.
        const Geometry g = Geo();
        const int n = grid->cellCount();
        const int perLine = g.vertical ? grid->actualCellCountX() : grid->actualCellCountY();
        const float pitch = g.vertical ? 100 + grid->spacing().y : 100 + grid->spacing().x;
        const engine::RectOffset p = grid->padding();
        const float startPad = g.vertical ? (g.upper ? p.top : p.bottom) : (g.right ? p.right : p.left);
        const float d = g.Along(*view, *content);
        std::vector<int> v;
        for (int i = 0; i < n; ++i) {
            const float start = startPad + (i / perLine) * pitch;
            if (start < d + kView - 1e-3f && start + 100 > d + 1e-3f) v.push_back(i);
        }
        return v;
    }
    // Every shown cell lies in its line and its place across the line.
    void ExpectCellsInPlace() const {
        // Compares the cells with the model in three ways: order among the children, distance
        // along the scroll axis, and slot across the line.
        const Geometry g = Geo();
        const engine::RectOffset p = grid->padding();
        const int perLine = g.vertical ? grid->actualCellCountX() : grid->actualCellCountY();
        const float startPad = g.vertical ? (g.upper ? p.top : p.bottom) : (g.right ? p.right : p.left);
        const float pitchAlong = g.vertical ? 100 + grid->spacing().y : 100 + grid->spacing().x;
        const float pitchAcross = g.vertical ? 100 + grid->spacing().x : 100 + grid->spacing().y;
        const std::vector<int> shownNow = ShownIndexes();
        // Among the content's children the shown cells go by descending index
        // (a lower index drawn over its higher neighbours).
        std::vector<int> drawOrder;
        // Retired cells may still be children of the content; they match no shown index and drop
        // out here.
        for (auto& child : content->children())
            for (int i : shownNow)
                if (child == grid->GetCellRT(i)) drawOrder.push_back(i);
        EXPECT_EQ(drawOrder, std::vector<int>(shownNow.rbegin(), shownNow.rend()));
        for (int i : shownNow) {
            SCOPED_TRACE("index " + std::to_string(i));
            auto cell = grid->GetCellRT(i);
            EXPECT_NEAR(g.Along(*cell, *content), startPad + (i / perLine) * pitchAlong, 0.05f);
            // Position within the line, counted from the start corner.
            int slot = i % grid->cellsPerMainAxis();
            // Across is measured from the left or the top, so a grid that starts at the right or
            // the bottom has its slots mirrored. In three columns from the right, slot 0 becomes
            // 2, 1 stays 1 and 2 becomes 0.
            if (g.vertical && g.right) slot = perLine - 1 - slot;
            if (!g.vertical && !g.upper) slot = perLine - 1 - slot;
            const float across = g.vertical ? WorldAt(*cell, 0, 0) - WorldAt(*content, 0, 0)
                                            : WorldAt(*content, 1, 1) - WorldAt(*cell, 1, 1);
            // Left or top padding applies here for every start corner, since mirroring has already
            // been done on the slot.
            const float acrossStart = g.vertical ? p.left : p.top;
            EXPECT_NEAR(across, acrossStart + slot * pitchAcross, 0.05f);
            EXPECT_TRUE(cell->gameObject()->activeInHierarchy());
        }
    }

    // Sits on the view's own object; the content is handed to it separately in SetUp.
    std::shared_ptr<UIGridView> grid;
    int created = 0;
    // Indexes passed to the show callback since the last TakeShown, in call order.
    std::vector<int> shown;
    // The cell of the latest fill only.
    std::shared_ptr<RectTransform> filledCell;
};

TEST_F(UIGridViewTest, ShapeContentAndVisibleRangeOfTheTenItemGrid) {
    // 320 is three cells and two gaps of 10 exactly. In 300 units of height the rows starting at
    // 0, 110 and 220 show, and the one at 330 does not.
    view->SetSizeDelta({320, 300});
    Configure(Axis::Vertical, Corner::LeftUpper, Constraint::FixedColumnCount);
    grid->SetSpacing({10, 10});
    grid->StartShow(10, false);
    EXPECT_EQ(grid->actualCellCountX(), 3);
    EXPECT_EQ(grid->actualCellCountY(), 4);
    // Four rows and three gaps: 4 * 100 + 3 * 10.
    EXPECT_FLOAT_EQ(content->rect().height, 430);
    EXPECT_EQ(grid->visibleIndexes(), Indexes(0, 8));
    EXPECT_EQ(TakeShown(), Indexes(0, 8));
    EXPECT_EQ(grid->GetCellRT(0)->anchoredPosition(), (Vector2{50, -50}));
    // Index 4 is in column 1, row 1: 110 to its corner plus 50 to the centred pivot, with y
    // negative because it runs down from the top.
    EXPECT_EQ(grid->GetCellRT(4)->anchoredPosition(), (Vector2{160, -160}));

    grid->SetVerticalNormalizedPosition(0); // the bottom: anchored y 130
    Frames(1);
    EXPECT_FLOAT_EQ(Y(), 130);
    // At 130 row 0, which ends at 100, has left, while row 1 spans 110 to 210 and is still partly
    // in view.
    EXPECT_EQ(grid->visibleIndexes(), Indexes(3, 9));
    EXPECT_EQ(TakeShown(), std::vector<int>{9});
    EXPECT_EQ(created, 9) << "index 9 took the retired cell of a hidden one";

    grid->SetStartCorner(Corner::RightUpper);
    // The grid is shown again so that the new corner takes effect; index 0 moves to the third
    // column, 2 * 110 + 50 = 270.
    grid->StartShow(10, false);
    EXPECT_EQ(grid->GetCellRT(4)->anchoredPosition(), (Vector2{160, -160})) << "the middle column stays";
    EXPECT_EQ(grid->GetCellRT(0)->anchoredPosition(), (Vector2{270, -50}));
}

// Scrolls a 50-item grid (a partial last line) from its start to its end and
// back with the wheel, in every start corner and constraint, with padding
// and spacing, checking each frame: the shown set is what the geometry says,
// each cell is in its place, the entering cells (and only they) were filled,
// and cells are reused rather than made.
TEST_F(UIGridViewTest, VisibleSetAndReuseWhileScrollingInEveryCornerAndConstraint) {
    // A constraint that fixes the count along the scroll axis says nothing about the line's width,
    // and the grid then puts one cell in each line.
    struct Shape {
        const char* name;
        Axis axis;
        Constraint constraint;
    } shapes[] = {
        {"vertical, three columns", Axis::Vertical, Constraint::FixedColumnCount},
        {"vertical, flexible columns", Axis::Vertical, Constraint::Flexible},
        {"vertical, fixed rows: one column", Axis::Vertical, Constraint::FixedRowCount},
        {"horizontal, three rows", Axis::Horizontal, Constraint::FixedRowCount},
        {"horizontal, flexible rows", Axis::Horizontal, Constraint::Flexible},
        {"horizontal, fixed columns: one row", Axis::Horizontal, Constraint::FixedColumnCount},
    };
    // Clamped content stops dead at its ends, which the loop below uses to notice that it has
    // arrived.
    grid->SetMovementType(UIScrollRect::MovementType::Clamped);
    // 37 units a step divides neither the vertical pitch of 106 nor the horizontal one of 110, so
    // the view's edge falls at changing places within a line.
    grid->SetScrollSensitivity(37);
    grid->SetSpacing({10, 6});
    // Left, right, top and bottom all differ, so padding taken from the wrong side moves the cells
    // and fails the check.
    grid->SetPadding({5, 7, 11, 13});
    for (const Shape& shape : shapes) {
        for (Corner corner : {Corner::LeftUpper, Corner::RightUpper, Corner::LeftLower, Corner::RightLower}) {
            SCOPED_TRACE(std::string(shape.name) + ", " + Name(corner));
            Configure(shape.axis, corner, shape.constraint);
            grid->StopMovement();
            // Emptying the grid first retires the cells of the previous case, so that the 50 items
            // are filled from nothing and TakeShown holds the complete first screen.
            grid->StartShow(0, false);
            grid->StartShow(50, false);
            // Cells made for earlier shapes stay in the pool, so the limit checked at the end has
            // to include them.
            const int before = created;
            ASSERT_EQ(ShownIndexes(), ExpectedVisible());
            EXPECT_EQ(TakeShown(), ExpectedVisible());
            ExpectCellsInPlace();
            const Geometry g = Geo();
            // The wheel step that moves the content toward its far end.
            Vector2 forward = g.vertical ? Vector2{0, g.upper ? -1.0f : 1.0f} : Vector2{g.right ? 1.0f : -1.0f, 0};
            size_t mostShown = ShownIndexes().size();
            // The second pass turns the wheel the other way and brings the list back to its start.
            for (int pass = 0; pass < 2; ++pass, forward = forward * -1) {
                for (int step = 0; step < 120; ++step) {
                    // Both the shown set and the offset are taken before the step, to find what
                    // entered and whether anything moved.
                    std::vector<int> old = ShownIndexes();
                    const float atStart = g.Along(*view, *content);
                    Input::SimulateScroll(kCentre, forward);
                    Frames(1);
                    const std::vector<int> now = ExpectedVisible();
                    ASSERT_EQ(ShownIndexes(), now) << "step " << step;
                    std::vector<int> entered;
                    // Needs both ranges sorted. If 0 to 11 were shown and 3 to 14 are now, it
                    // yields 12, 13 and 14.
                    std::set_difference(now.begin(), now.end(), old.begin(), old.end(), std::back_inserter(entered));
                    ASSERT_EQ(TakeShown(), entered) << "filled once on entering, not while staying";
                    ExpectCellsInPlace();
                    mostShown = std::max(mostShown, now.size());
                    if (g.Along(*view, *content) == atStart) break; // at the end
                }
            }
            EXPECT_NEAR(g.Along(*view, *content), 0, 1e-3) << "back at the start";
            EXPECT_LE(static_cast<size_t>(created), std::max<size_t>(before, mostShown))
                << "no more cells than were ever visible at once";
            // Each cell ever made is either on show or waiting for reuse; a smaller sum would mean
            // that one was lost.
            EXPECT_EQ(ShownIndexes().size() + grid->reusableCellCount(), static_cast<size_t>(created));
        }
    }
}

// Follows one pool of cells through a shrink, an empty list and a new growth, where no further
// cell may be made.
TEST_F(UIGridViewTest, CountChangesGrowShrinkAndZero) {
    Configure(Axis::Vertical, Corner::LeftUpper, Constraint::FixedColumnCount);
    grid->StartShow(100, false);
    ASSERT_EQ(ShownIndexes(), Indexes(0, 11)); // four rows of three fit the 400-unit view
    const int made = created;
    // Drops the fills of the first screen so that the next check sees those of the shrink alone.
    TakeShown();

    grid->StartShow(5, true);
    EXPECT_EQ(ShownIndexes(), Indexes(0, 4));
    // Twelve cells were shown and five stay, which leaves seven.
    EXPECT_EQ(grid->reusableCellCount(), 7u) << "indexes 5 and above retired";
    EXPECT_EQ(TakeShown(), Indexes(0, 4)) << "the staying cells are filled again";
    // Five items in three columns take two rows.
    EXPECT_FLOAT_EQ(content->rect().height, 200);

    grid->StartShow(0, false);
    EXPECT_TRUE(ShownIndexes().empty());
    EXPECT_EQ(grid->reusableCellCount(), static_cast<size_t>(made));
    EXPECT_EQ(content->rect().height, 0) << "an empty grid needs no room";
    Input::SimulateScroll(kCentre, {0, -3});
    Frames(3);
    EXPECT_TRUE(TakeShown().empty()) << "scrolling an empty grid changes nothing";

    grid->StartShow(30, false);
    EXPECT_EQ(ShownIndexes(), Indexes(0, 11));
    EXPECT_EQ(created, made) << "the retired cells were reused";
    // Retired cells must be switched on again when they are reused.
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(grid->GetCellRT(i)->gameObject()->activeSelf());
}

// With 100 items the end lies at 3400 - 400 = 3000. For 40 items the furthest position becomes
// 1000 and for 4 it is 0, so the old position is out of range; for 200 it becomes 6300 and the old
// position stays valid.
TEST_F(UIGridViewTest, CountChangeWhileScrolledToTheEnd) {
    for (auto type : {UIScrollRect::MovementType::Elastic, UIScrollRect::MovementType::Clamped}) {
        for (int newCount : {40, 4, 200}) {
            SCOPED_TRACE(std::string(type == UIScrollRect::MovementType::Elastic ? "elastic" : "clamped") + ", to " +
                         std::to_string(newCount));
            grid->SetMovementType(type);
            Configure(Axis::Vertical, Corner::LeftUpper, Constraint::FixedColumnCount);
            grid->StartShow(100, false);
            // For a vertical list 0 is the bottom and 1 the top.
            grid->SetVerticalNormalizedPosition(0);
            Frames(1);
            ASSERT_TRUE(grid->IsCellRTShowing(99));
            TakeShown();

            grid->StartShow(newCount, true);
            for (int i : ShownIndexes()) EXPECT_LT(i, newCount);
            Frames(300); // the elastic content springs back into range
            // Content shorter than the view has nothing hidden, hence the floor of 0: four items
            // are 200 units high.
            const float hidden = std::max(content->rect().height - kView, 0.0f);
            EXPECT_GE(Y(), -2e-3);
            EXPECT_LE(Y(), hidden + 2e-3) << "back in range";
            EXPECT_EQ(ShownIndexes(), ExpectedVisible());
            ExpectCellsInPlace();
            // After growth the list may rest anywhere within its range, so only a shrink is held
            // to the new end.
            if (newCount < 100) {
                EXPECT_NEAR(Y(), hidden, 2e-3) << "it shows the new end";
            }
        }
    }
}

TEST_F(UIGridViewTest, ConstraintCountBelowOneStoresOne) {
    for (int count : {0, -5}) {
        SCOPED_TRACE(count);
        // Storing 4 first makes sure that the 1 read back comes from the second call and not from
        // an earlier value.
        grid->SetConstraintCount(4);
        grid->SetConstraintCount(count);
        EXPECT_EQ(grid->constraintCount(), 1);
    }
    Configure(Axis::Vertical, Corner::LeftUpper, Constraint::FixedColumnCount, 0);
    grid->StartShow(10, false);
    // One column makes ten rows of 100, four of which fit the view.
    EXPECT_EQ(grid->actualCellCountX(), 1);
    EXPECT_EQ(grid->actualCellCountY(), 10);
    EXPECT_EQ(ShownIndexes(), Indexes(0, 3));
}

// Two items in a grid of three columns make a line of two cells, and the alignment moves that
// shorter block within the width left by the side padding, 400 - 5 - 7 = 388.
TEST_F(UIGridViewTest, FewerItemsThanALineInAViewLargerThanTheContent) {
    struct Case {
        UIGridView::Alignment alignment;
        // The three values work out as 55, 144 and 233: left padding, then none, half or all of
        // the 178 spare units, then 50 to the pivot.
        float firstX; // index 0's anchored x: block of 2 cells (210 wide) in the 400-unit content
    } cases[] = {{UIGridView::Alignment::LeftOrUpper, 5 + 50},
                 {UIGridView::Alignment::CenterOrMiddle, 5 + (400 - 12 - 210) / 2.0f + 50},
                 {UIGridView::Alignment::RightOrLower, 5 + (400 - 12 - 210) + 50.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        Configure(Axis::Vertical, Corner::LeftUpper, Constraint::FixedColumnCount);
        grid->SetSpacing({10, 10});
        grid->SetPadding({5, 7, 11, 13});
        grid->SetChildAlignment(c.alignment);
        grid->StartShow(2, false);
        EXPECT_EQ(grid->actualCellCountX(), 2);
        EXPECT_EQ(grid->actualCellCountY(), 1);
        EXPECT_FLOAT_EQ(content->rect().height, 100 + 11 + 13);
        EXPECT_EQ(ShownIndexes(), Indexes(0, 1));
        EXPECT_FLOAT_EQ(grid->GetCellRT(0)->anchoredPosition().x, c.firstX);
        // Top padding 11 and half a cell, downwards.
        EXPECT_FLOAT_EQ(grid->GetCellRT(0)->anchoredPosition().y, -11 - 50.0f);
        EXPECT_EQ(grid->verticalNormalizedPosition(), 0) << "one end, no fraction";
    }
    // The grid keeps the last case's setup. The content is 124 units high in a 400-unit view, so
    // wherever the drag takes it, it has to come back to 0.
    DragBy({0, 150});
    Release();
    Frames(300);
    EXPECT_NEAR(Y(), 0, 2e-3) << "springs back: nothing to scroll";
    EXPECT_EQ(ShownIndexes(), Indexes(0, 1));
}

// When a frame moves the list by more than a screen, the old and new lines have nothing in common,
// and the whole screen must be served from cells that have just left it.
TEST_F(UIGridViewTest, FlingPastManyScreensInOneFrame) {
    Configure(Axis::Vertical, Corner::LeftUpper, Constraint::FixedColumnCount);
    grid->SetMovementType(UIScrollRect::MovementType::Elastic);
    grid->StartShow(10000, false);
    const int made = created;
    TakeShown();
    grid->SetVelocity({0, 600000}); // 10,000 units, 250 lines, in the first frame
    std::vector<int> old = ShownIndexes();
    for (int frame = 0; frame < 400; ++frame) {
        Frames(1);
        const std::vector<int> now = ExpectedVisible();
        ASSERT_EQ(ShownIndexes(), now) << "frame " << frame;
        std::vector<int> entered;
        std::set_difference(now.begin(), now.end(), old.begin(), old.end(), std::back_inserter(entered));
        ASSERT_EQ(TakeShown(), entered) << "frame " << frame;
        // Between two rows five lines show instead of four, so 15 cells are enough where the first
        // screen needed 12. Cells retired only after the new ones were taken would break this
        // limit.
        ASSERT_LE(created, made + 3) << "at most one line more than the first screen";
        // Carried over so that the next frame's entering cells are measured against this one.
        old = now;
    }
    // Shows that the fling really travelled far; the loop would also pass on a list that stood
    // still.
    EXPECT_GT(Y(), 200000);
    ExpectCellsInPlace();
}

TEST_F(UIGridViewTest, JumpToPutsTheLineAtTheStart) {
    struct Case {
        const char* name;
        Axis axis;
        Corner corner;
        Constraint constraint;
        int index;
        // True asks for the cells to be updated within the call. The content's position is
        // expected at once either way.
        bool immediately;
        Vector2 expected; // the content's anchored position after the jump
    } cases[] = {
        {"top-anchored: line 10 at the top", Axis::Vertical, Corner::LeftUpper, Constraint::FixedColumnCount, 31, true, {0, 1000}},
        {"top-anchored: past the end stops at the end", Axis::Vertical, Corner::LeftUpper, Constraint::FixedColumnCount, 98, true, {0, 3400 - 400}},
        {"bottom-anchored: moves down", Axis::Vertical, Corner::LeftLower, Constraint::FixedColumnCount, 31, false, {0, -1000}},
        {"left-start horizontal: moves left", Axis::Horizontal, Corner::LeftUpper, Constraint::FixedRowCount, 31, true, {-1000, 0}},
        {"right-start horizontal: moves right", Axis::Horizontal, Corner::RightUpper, Constraint::FixedRowCount, 31, false, {1000, 0}},
        {"an index past the count goes to the end", Axis::Vertical, Corner::LeftUpper, Constraint::FixedColumnCount, 500, true, {0, 3000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Configure(c.axis, c.corner, c.constraint);
        grid->StartShow(100, false); // 34 lines of 100 units: 3000 of them hidden
        // Takes away any speed left from the previous case, which would shift the content in the
        // frame run below.
        grid->StopMovement();
        TakeShown();
        grid->JumpTo(c.index, c.immediately);
        EXPECT_NEAR(content->anchoredPosition().x, c.expected.x, 1e-2);
        EXPECT_NEAR(content->anchoredPosition().y, c.expected.y, 1e-2);
        // With false the cells may still be the old ones here, so they are checked only after the
        // next frame.
        if (c.immediately) {
            EXPECT_EQ(ShownIndexes(), ExpectedVisible()) << "updated at once";
        }
        Frames(1);
        EXPECT_EQ(ShownIndexes(), ExpectedVisible());
        ExpectCellsInPlace();
    }
}

TEST_F(UIGridViewTest, CellsAreDrivenAndOrderedByDescendingIndex) {
    Configure(Axis::Vertical, Corner::LeftUpper, Constraint::FixedColumnCount);
    grid->StartShow(30, false);
    auto cell = grid->GetCellRT(0);
    // The first screen holds 0 to 11 and is filled upwards, so the latest fill belongs to index
    // 11.
    EXPECT_EQ(filledCell, grid->GetCellRT(11)) << "the show callback found the cell it fills";
    // Properties that the grid sets itself while it is enabled; the cell's owner should not rely
    // on values of its own for them.
    const uint32_t driven = RectTransform::AnchoredPosition | RectTransform::Anchors | RectTransform::SizeDelta;
    EXPECT_EQ(cell->drivenProperties() & driven, driven);
    // Anchored to the content's top-left corner, which is why cell positions have a negative y.
    EXPECT_EQ(cell->anchorMin(), (Vector2{0, 1}));
    EXPECT_EQ(cell->rect().size(), (Vector2{100, 100}));
    // Reads the order from the children themselves, without the model used by the other tests.
    std::vector<int> order;
    for (auto& child : content->children())
        for (int i : ShownIndexes())
            if (child == grid->GetCellRT(i)) order.push_back(i);
    std::vector<int> descending = ShownIndexes();
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(order, descending);
    grid->SetEnabled(false);
    EXPECT_EQ(cell->drivenProperties() & driven, 0u) << "disabling releases the cells";
}

// TryGetCellRT and IsCellRTShowing answer false for an index that is not shown, while GetCellRT
// throws.
TEST_F(UIGridViewTest, MisuseFailsClearly) {
    Configure(Axis::Vertical, Corner::LeftUpper, Constraint::FixedColumnCount);
    grid->StartShow(3, false);
    std::shared_ptr<RectTransform> cell;
    EXPECT_FALSE(grid->TryGetCellRT(7, cell));
    EXPECT_FALSE(grid->IsCellRTShowing(7));
    EXPECT_THROW(grid->GetCellRT(7), engine::KeyNotFoundException);
    EXPECT_TRUE(grid->TryGetCellRT(2, cell));

    // Replaces the callbacks while three cells are on show, leaving the create callback empty.
    grid->Init(engine::Rect(0, 0, 100, 100), {0.5f, 0.5f}, {}, UIGridView::ShowCell([](int) {}));
    EXPECT_NO_THROW(grid->StartShow(3, true)) << "the three cells exist";
    // Twenty items show twelve cells; three exist and the fourth would have to be made.
    EXPECT_THROW(grid->StartShow(20, true), engine::InvalidOperationException) << "a new cell needs a create callback";
}

// Size and pivot come from the template here, not from arguments to Init.
TEST_F(UIGridViewTest, TemplateCellsAreActiveClones) {
    auto templateCell = MakeRect("Template", view, {0, 0}, {120, 80});
    templateCell->SetPivot({0, 1});
    // The template is switched off so that it does not appear itself; its clones still have to be
    // active.
    templateCell->gameObject()->SetActive(false);
    grid->Init(templateCell, UIGridView::ShowCell([this](int index) { shown.push_back(index); }));
    Configure(Axis::Vertical, Corner::LeftUpper, Constraint::FixedColumnCount, 2);
    grid->StartShow(4, false);
    ASSERT_EQ(ShownIndexes(), Indexes(0, 3));
    auto cell = grid->GetCellRT(3);
    EXPECT_NE(cell, templateCell);
    EXPECT_TRUE(cell->gameObject()->activeInHierarchy());
    EXPECT_EQ(cell->parent(), content);
    EXPECT_EQ(cell->rect().size(), (Vector2{120, 80}));
    // Index 3 is in column 1, row 1 of the two-column grid. The pivot is the corner itself, so no
    // half cell is added.
    EXPECT_EQ(cell->anchoredPosition(), (Vector2{120, -80})) << "pivot at the cell's top-left";
}

} // namespace

// Show callbacks that call back into their own grid: whatever they ask for
// is done, and afterwards each visible index has exactly one active cell, in
// its place, also after scrolling on to the end.
TEST_F(UIGridViewTest, ShowCallbacksThatCallBackIntoTheGrid) {
    struct Case {
        const char* name;
        int count;                            // items shown first
        // Runs while the grid is still inside the outer StartShow, so the grid's count, range or
        // position changes under its own fill loop.
        std::function<void(UIGridView&)> act; // done once, from the show callback of index 0
        int countAfter;
    } cases[] = {
        {"grows the list", 12, [](UIGridView& g) { g.StartShow(30, true); }, 30},
        {"shrinks the list", 30, [](UIGridView& g) { g.StartShow(5, true); }, 5},
        {"refreshes it", 30, [](UIGridView& g) { g.RefreshAll(); }, 30},
        {"starts it again at the top", 30, [](UIGridView& g) { g.StartShow(40, false); }, 40},
        {"jumps down the list", 60, [](UIGridView& g) { g.JumpTo(30, true); }, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Configure(Axis::Vertical, Corner::LeftUpper, Constraint::FixedColumnCount);
        // Empties the grid before the callbacks are replaced, so that index 0 is filled anew and
        // sets off the action.
        grid->StartShow(0, false);
        // Most of these actions lead to index 0 being filled again; without the flag the callback
        // would call itself without end. The callback holds the flag and the case by reference, so
        // it must not run once this iteration is over.
        bool acted = false;
        grid->Init(engine::Rect(0, 0, 100, 100), {0.5f, 0.5f},
                   UIGridView::CreateCell([this](int) {
                       ++created;
                       return engine::GameObject::Create("Cell")->AddComponent<RectTransform>();
                   }),
                   UIGridView::ShowCell([&, this](int index) {
                       // After a shrink from 30 to 5 the outer loop still has old indexes ahead of
                       // it and must drop them.
                       EXPECT_LT(index, grid->cellCount()) << "only items of the list are filled";
                       EXPECT_NO_THROW(grid->GetCellRT(index)) << "the cell being filled is shown";
                       if (index == 0 && !acted) {
                           acted = true;
                           c.act(*grid);
                       }
                   }));
        grid->StartShow(c.count, false);
        // If index 0 was never filled, the checks below would pass without testing anything.
        ASSERT_TRUE(acted);
        EXPECT_EQ(grid->cellCount(), c.countAfter);
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "right after" : "scrolled to the end");
            EXPECT_EQ(ShownIndexes(), ExpectedVisible());
            EXPECT_EQ(grid->visibleIndexes(), ExpectedVisible());
            int active = 0;
            // An active child that belongs to no shown index would be drawn on top of the list,
            // left behind by the interrupted fill.
            for (auto& child : content->children()) active += child->gameObject()->activeSelf() ? 1 : 0;
            EXPECT_EQ(active, static_cast<int>(ShownIndexes().size())) << "no orphan active cell";
            EXPECT_EQ(ShownIndexes().size() + grid->reusableCellCount(), static_cast<size_t>(created));
            ExpectCellsInPlace();
            // Prepares the second pass, which looks at the grid after it has gone on working
            // normally.
            grid->SetVerticalNormalizedPosition(0);
            Frames(1);
        }
    }
}

// A change of the view's size that no scroll goes with, before the first
// frame or later, is followed: the cells fill the view as it now is.
TEST_F(UIGridViewTest, ResizedViewIsFollowed) {
    // Thirty items in three columns are 1000 units high, so the list is longer than each view
    // height tried here and the height alone decides how many rows show.
    Configure(Axis::Vertical, Corner::LeftUpper, Constraint::FixedColumnCount);
    grid->StartShow(30, false);
    ASSERT_EQ(ShownIndexes().size(), 12u);
    view->SetSizeDelta({kView, 800}); // before the grid's first frame
    Frames(2);
    // Eight rows of 100 in 800 units, three cells in each.
    EXPECT_EQ(ShownIndexes(), Indexes(0, 23));
    view->SetSizeDelta({kView, 200});
    Frames(2);
    EXPECT_EQ(ShownIndexes(), Indexes(0, 5));
    // Both dimensions are now 200, so the flexible grid has two columns and two rows in view.
    view->SetSizeDelta({200, 200}); // two columns fit a flexible grid now
    grid->SetConstraint(Constraint::Flexible);
    Frames(2);
    EXPECT_EQ(grid->cellsPerMainAxis(), 2);
    EXPECT_EQ(ShownIndexes(), Indexes(0, 3));
    ExpectCellsInPlace();
}

// Cells without a size (a template measured before its layout, or cells
// given no size) would put every item in view: nothing is shown, with a
// warning, until the cells have a size.
TEST_F(UIGridViewTest, CellsWithoutASizeShowNothingUntilTheyHaveOne) {
    // In these cases the cell size and the spacing leave no usable pitch, for example 100 - 100 =
    // 0, so that all lines would fall on one spot.
    struct Case {
        const char* name;
        engine::Rect cell;
        Vector2 spacing;
        Constraint constraint;
    } cases[] = {
        {"no size, flexible", engine::Rect(0, 0, 0, 0), {0, 0}, Constraint::Flexible},
        {"no size, fixed columns", engine::Rect(0, 0, 0, 0), {0, 0}, Constraint::FixedColumnCount},
        {"no height", engine::Rect(0, 0, 100, 0), {0, 0}, Constraint::FixedColumnCount},
        {"no width, flexible", engine::Rect(0, 0, 0, 100), {0, 0}, Constraint::Flexible},
        {"spacing that cancels the height", engine::Rect(0, 0, 100, 100), {0, -100}, Constraint::FixedColumnCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Configure(Axis::Vertical, Corner::LeftUpper, c.constraint);
        grid->SetSpacing(c.spacing);
        // Clears the grid before the unusable size is set, so cells of the previous setup cannot
        // count as shown.
        grid->StartShow(0, false);
        const int before = created;
        grid->Init(c.cell, {0.5f, 0.5f}, UIGridView::CreateCell([this](int) {
                       ++created;
                       return engine::GameObject::Create("Cell")->AddComponent<RectTransform>();
                   }),
                   UIGridView::ShowCell([this](int index) { shown.push_back(index); }));
        // Set up before StartShow so that a warning given during the call is caught as well.
        engine::LogCapture log;
        // The large count makes a mistake plain: thousands of cells would be made.
        grid->StartShow(20000, false);
        Frames(2);
        EXPECT_TRUE(ShownIndexes().empty());
        EXPECT_EQ(created, before) << "no cell made";
        EXPECT_TRUE(log.Contains(engine::LogType::Warning, "cannot be laid out")) << "a warning says why";
    }
    // The last case left a spacing of -100, which would cancel the template's height too.
    grid->SetSpacing({0, 0});

    // A template cell that gets its size from a layout after Init.
    auto templateCell = MakeRect("Template", view, {0, 0}, {0, 0});
    templateCell->gameObject()->SetActive(false);
    grid->Init(templateCell, UIGridView::ShowCell([](int) {}));
    Configure(Axis::Vertical, Corner::LeftUpper, Constraint::FixedColumnCount);
    grid->StartShow(20000, false);
    EXPECT_TRUE(ShownIndexes().empty());
    // Only the template changes, with no new StartShow: the grid has to keep the count of 20000
    // and notice the size by itself in the following frames.
    templateCell->SetSizeDelta({100, 100});
    Frames(2);
    EXPECT_EQ(ShownIndexes(), Indexes(0, 11)) << "shown once the template has a size";
}

// A jump stops the content's motion and puts the line exactly at the start
// of the view, past the start padding.
TEST_F(UIGridViewTest, JumpToLandsExactlyDuringAFlingAndWithPadding) {
    struct Case {
        const char* name;
        Corner corner;
        Vector2 velocity;
        int index;
        float expectedY; // the content's anchored y after the jump and 30 frames
    } cases[] = {
        {"during a fling down", Corner::LeftUpper, {0, 3000}, 30, 8 + 10 * 100},
        {"during a fling up", Corner::LeftUpper, {0, -3000}, 30, 8 + 10 * 100},
        {"at rest, top padding", Corner::LeftUpper, {0, 0}, 30, 8 + 10 * 100},
        {"the first line keeps the padding in view", Corner::LeftUpper, {0, 0}, 2, 0},
        {"bottom start, bottom padding", Corner::LeftLower, {0, 0}, 30, -(12 + 10 * 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Configure(Axis::Vertical, c.corner, Constraint::FixedColumnCount);
        grid->SetPadding({0, 0, 8, 12});
        grid->StartShow(100, false);
        grid->JumpTo(50, true);
        // Set after the first jump, since a jump takes the speed away; 3000 units a second is 50
        // in the one frame that follows.
        grid->SetVelocity(c.velocity);
        Frames(1);
        grid->JumpTo(c.index, false);
        // Leftover speed would carry the content away from the target during these frames.
        Frames(30);
        EXPECT_NEAR(Y(), c.expectedY, 1e-2);
        EXPECT_EQ(ShownIndexes(), ExpectedVisible());
    }
}

// Lists far longer than a float places to the unit (a million rows and
// more, up to 2^31 - 1 items): at their start, at their end, in the middle
// and while the wheel scrolls them, the visible lines are shown, each cell
// one pitch from its neighbour line, and together they cover the view.
TEST_F(UIGridViewTest, HugeListsArePlacedAndShownToTheirLastRow) {
    // The counts leave one item in the last line, so the end of the list is also checked with a
    // partial line.
    struct Case {
        const char* name;
        int count;
        Axis axis;
        Corner corner;
        Constraint constraint;
    } cases[] = {
        {"2^31 - 1 items, three columns", INT_MAX, Axis::Vertical, Corner::LeftUpper, Constraint::FixedColumnCount},
        {"10^8 items, three columns", 100000000, Axis::Vertical, Corner::LeftUpper, Constraint::FixedColumnCount},
        {"2^31 - 1 items from the bottom", INT_MAX, Axis::Vertical, Corner::RightLower, Constraint::FixedColumnCount},
        {"2^31 - 1 items, three rows", INT_MAX, Axis::Horizontal, Corner::LeftUpper, Constraint::FixedRowCount},
        {"2^31 - 1 items, three rows from the right", INT_MAX, Axis::Horizontal, Corner::RightUpper,
         Constraint::FixedRowCount},
    };
    grid->SetMovementType(UIScrollRect::MovementType::Clamped);
    grid->SetScrollSensitivity(37);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Configure(c.axis, c.corner, c.constraint);
        grid->StartShow(0, false);
        // Showing 0 items first makes each case start from an empty grid, while the pool of cells
        // carries over.
        grid->StartShow(c.count, false);
        const Geometry g = Geo();
        const int perLine = 3;
        // Rounds up in 64 bits, because 2^31 - 1 + 2 does not fit an int. The largest count gives
        // 715,827,883 lines.
        const int64_t lines = (int64_t{c.count} + perLine - 1) / perLine;
        // The shown cells by line: each one pitch after the one before, the
        // first starting at or before the view's start, the last ending at
        // or after its end.
        auto expectLinesCoverTheView = [&](const char* where) {
            SCOPED_TRACE(where);
            // Reads the grid's own list, as asking about two thousand million indexes one by one
            // would take far too long.
            const std::vector<int>& visible = grid->visibleIndexes();
            ASSERT_FALSE(visible.empty());
            const int firstLine = visible.front() / perLine;
            float firstStart = 0;
            for (int i : visible) {
                ASSERT_TRUE(grid->IsCellRTShowing(i)) << i;
                // Measured against the view, where the numbers stay small; a distance from the
                // start of the whole list would be too large for a float to hold to the unit.
                const float start = g.Along(*grid->GetCellRT(i), *view); // from the view's start edge
                if (i == visible.front()) firstStart = start;
                EXPECT_NEAR(start, firstStart + (i / perLine - firstLine) * 100.0f, 0.05f) << "index " << i;
            }
            // Together with the next check this puts the first line's start between -100 and 0, so
            // it covers the view's edge and no line before it is needed.
            EXPECT_LE(firstStart, 1e-3f);
            EXPECT_GT(firstStart, -100.0f);
            const float lastEnd = firstStart + (visible.back() / perLine - firstLine + 1) * 100.0f;
            EXPECT_GE(lastEnd, kView - 1e-3f);
            // The last line must begin inside the view, otherwise it would be one line too many.
            EXPECT_LT(lastEnd - 100.0f, kView);
        };
        EXPECT_EQ(grid->visibleIndexes(), Indexes(0, 11));
        expectLinesCoverTheView("at the start");

        grid->JumpTo(c.count - 1, true);
        EXPECT_EQ(grid->visibleIndexes().front(), (lines - 4) * perLine) << "the last four lines";
        EXPECT_EQ(grid->visibleIndexes().back(), c.count - 1);
        expectLinesCoverTheView("at the end");
        // The content covers only a stretch of the list: the start of that stretch plus the view's
        // offset within it must give the furthest scroll position of the full list.
        EXPECT_NEAR(grid->windowStart() + g.Along(*view, *content), grid->listExtent() - kView, 1e-3);

        // The wheel, toward the start: each step moves the cells by 37 units.
        const Vector2 back = g.vertical ? Vector2{0, g.upper ? 1.0f : -1.0f} : Vector2{g.right ? -1.0f : 1.0f, 0};
        const int firstAtTheEnd = static_cast<int>((lines - 4) * perLine);
        // This line starts at the view's edge. Ten steps of 37 move it by 370, still short of the
        // view's 400, so its cell can be measured again afterwards.
        const float before = g.Along(*grid->GetCellRT(firstAtTheEnd), *view);
        for (int step = 0; step < 10; ++step) {
            Input::SimulateScroll(kCentre, back);
            Frames(1);
        }
        EXPECT_NEAR(g.Along(*grid->GetCellRT(firstAtTheEnd), *view), before + 370, 0.05f);
        expectLinesCoverTheView("scrolled back from the end");

        // Rounded down to the first item of a line, as that is what a jump puts at the view's
        // start: 50,000,000 becomes 49,999,998.
        const int middle = c.count / 2 / perLine * perLine;
        grid->JumpTo(middle, false);
        Frames(1);
        EXPECT_EQ(grid->visibleIndexes().front(), middle);
        EXPECT_NEAR(g.Along(*grid->GetCellRT(middle), *view), 0, 0.05f) << "the line at the view's start";
        expectLinesCoverTheView("in the middle");
        // Six lines of three, counted over all cases so far: a scrolled view needs five lines, and
        // the pool may hold one more.
        EXPECT_LE(created, 18) << "only cells for the view were made";
    }
}
