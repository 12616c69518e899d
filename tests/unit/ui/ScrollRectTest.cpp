/*
 * Checks how a scroll view moves its content under drags, release, the wheel, a normalized
 * position and a scrollbar. Input is queued and worked through by frames, and most results are
 * read from the content's anchored y: 0 at the top, 600 when scrolled to the bottom. The
 * normalized position runs the other way, from 1 at the top to 0 at the bottom. Values from
 * onValueChanged are gathered in reports.
 */
#include "UiTestScene.h"

#include "engine/ui/controls/ScrollRect.h"
#include "engine/ui/controls/Scrollbar.h"

namespace {

using engine::Input;
using engine::ScrollRect;
using engine::Vector2;
using uitest::kCentre;

// A 400 x 400 vertical view at the centre of the screen and a 1000-unit tall
// content whose top starts at the view's top.
class ScrollRectTest : public uitest::UiScene {
protected:
    void SetUp() override {
        UiScene::SetUp();
        auto canvas = MakeCanvas("Canvas");
        auto view = MakeImage("View", canvas->transform(), {0, 0}, {400, 400});
        scroll = view->gameObject()->AddComponent<ScrollRect>();
        content = MakeRect("Content", view->transform(), {0, 0}, {0, 1000});
        // Anchored to the view's top edge with the pivot on its own top, so anchored y reads as
        // the distance scrolled. The width follows the view.
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({1, 1});
        content->SetPivot({0.5f, 1});
        content->SetAnchoredPosition({0, 0});
        scroll->SetContent(content);
        scroll->SetHorizontal(false);
        scroll->onValueChanged().AddListener(engine::Action<Vector2>([this](Vector2 v) { reports.push_back(v); }));
        Frames(1);
        reports.clear();
    }
    // Press, pass the drag threshold, then move `dy` more, and hold.
    void DragBy(float dy) {
        // The first move uses up the threshold and the drag counts from there, so the content
        // follows dy, not -10 + dy. The pointer is still down on return, and the caller has to
        // release it.
        Input::SimulatePointerDown(kCentre);
        Input::SimulatePointerMove(kCentre + Vector2{0, -10});
        Input::SimulatePointerMove(kCentre + Vector2{0, -10 + dy});
        Frames(3);
    }

    std::shared_ptr<ScrollRect> scroll;
    std::shared_ptr<engine::RectTransform> content;
    std::vector<Vector2> reports;
};

TEST_F(ScrollRectTest, DraggingPastTheTopByMovementType) {
    struct Case {
        const char* name;
        ScrollRect::MovementType type;
        // For elastic, 100 x 0.55 / 400 = 0.1375 and 1 - 1 / 1.1375 = 0.1209, which times 400 is
        // about 48.4.
        float shown; // how far the content shows moved down for a 100-unit pull
    } cases[] = {
        {"elastic: rubber band of (1 - 1 / (100 x 0.55 / 400 + 1)) x 400", ScrollRect::MovementType::Elastic,
         (1 - 1 / (100 * 0.55f / 400 + 1)) * 400},
        {"clamped: never past the edge", ScrollRect::MovementType::Clamped, 0},
        {"unrestricted: follows the pointer", ScrollRect::MovementType::Unrestricted, 100},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        content->SetAnchoredPosition({0, 0});
        // Speed left from an earlier case would carry the content off by itself.
        scroll->StopMovement();
        scroll->SetMovementType(c.type);
        DragBy(-100);
        EXPECT_NEAR(content->anchoredPosition().y, -c.shown, 1e-3);
        EXPECT_EQ(content->anchoredPosition().x, 0) << "a vertical view never moves sideways";
        // Released where the pointer already is, so the release adds no movement and the next case
        // can press anew.
        Input::SimulatePointerUp(kCentre + Vector2{0, -110});
        Frames(1);
    }
}

TEST_F(ScrollRectTest, ElasticContentSpringsBackAfterRelease) {
    DragBy(-100);
    Input::SimulatePointerUp(kCentre + Vector2{0, -110});
    Frames(1);
    const float afterRelease = content->anchoredPosition().y;
    EXPECT_LT(afterRelease, 0);
    // The spring is fast at first, then crawls: its speed is dropped below 1
    // unit per second, so the last fraction of a unit takes a while.
    Frames(20);
    EXPECT_NEAR(content->anchoredPosition().y, 0, 1);
    Frames(200);
    EXPECT_NEAR(content->anchoredPosition().y, 0, 1e-3);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4) << "back at the top";
    ASSERT_FALSE(reports.empty());
    // The content is at rest by now, so the count must hold still over further frames.
    const size_t reportsAtRest = reports.size();
    Frames(5);
    EXPECT_EQ(reports.size(), reportsAtRest) << "no report in frames where nothing moved";
}

TEST_F(ScrollRectTest, InertiaCarriesTheContentOnUnlessSwitchedOff) {
    for (bool inertia : {true, false}) {
        SCOPED_TRACE(inertia ? "inertia" : "no inertia");
        content->SetAnchoredPosition({0, 0});
        scroll->StopMovement();
        scroll->SetInertia(inertia);
        Input::SimulateDrag({kCentre, kCentre + Vector2{0, 10}, kCentre + Vector2{0, 60}, kCentre + Vector2{0, 110},
                             kCentre + Vector2{0, 160}});
        Frames(5); // press, three moves, the last move; the release follows
        const float atLastMove = content->anchoredPosition().y;
        // The first 10 units go to the threshold, so 160 of pointer travel moves the content 150.
        // That is well inside 0 to 600, so with inertia off no edge pulls it elsewhere.
        EXPECT_NEAR(atLastMove, 150, 1e-3);
        Frames(1); // release
        Frames(10);
        if (inertia) EXPECT_GT(content->anchoredPosition().y, atLastMove + 50);
        else EXPECT_NEAR(content->anchoredPosition().y, atLastMove, 1e-3);
    }
}

TEST_F(ScrollRectTest, WheelScrollsAndNormalizedPositionMapsTheContent) {
    scroll->SetScrollSensitivity(10);
    Input::SimulateScroll(kCentre, {0, -3}); // wheel down: content up by 30
    Frames(1);
    EXPECT_NEAR(content->anchoredPosition().y, 30, 1e-3);
    // Content 1000, view 400: 600 hidden; 30 of it scrolled.
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1 - 30.0f / 600, 1e-5);
    scroll->SetVerticalNormalizedPosition(0);
    EXPECT_NEAR(content->anchoredPosition().y, 600, 1e-3);
    scroll->SetMovementType(ScrollRect::MovementType::Clamped);
    // 5 x 10 more would take the content to 650, past the limit of 1000 - 400 = 600.
    Input::SimulateScroll(kCentre, {0, -5});
    Frames(1);
    EXPECT_NEAR(content->anchoredPosition().y, 600, 1e-3) << "clamped at the bottom";
    ASSERT_FALSE(reports.empty());
    EXPECT_NEAR(reports.back().y, 0, 1e-5);
}

TEST_F(ScrollRectTest, ScrollbarFollowsAndDrivesThePosition) {
    auto track = MakeRect("Bar", scroll->rectTransform(), {190, 0}, {20, 400});
    auto bar = track->gameObject()->AddComponent<engine::Scrollbar>();
    // Value 1 has to be the top end, to agree with the normalized position.
    bar->SetDirection(engine::Scrollbar::Direction::BottomToTop);
    auto handle = MakeRect("Handle", track, {0, 0}, {0, 0});
    bar->SetHandleRect(handle);
    scroll->SetVerticalScrollbar(bar);
    engine::Canvas::ForceUpdateCanvases();
    // The handle's share is view over content, 400 / 1000. The forced update brings the bar up to
    // date without a frame.
    EXPECT_NEAR(bar->size(), 0.4f, 1e-5);
    EXPECT_NEAR(bar->value(), 1, 1e-5);
    bar->SetValue(0.5f);
    // Half of the hidden 600.
    EXPECT_NEAR(content->anchoredPosition().y, 300, 1e-3);
}

TEST_F(ScrollRectTest, SmallContentReadsAsOneEnd) {
    content->SetSizeDelta({0, 100});
    Frames(1);
    // Nothing is hidden, so there is no range to scale by and the position reads as 0 or 1. The
    // content's bottom is at 200 - 100 = 100, above the view's at -200, which gives 0. Moved down
    // by 350 it is at -250, which gives 1.
    EXPECT_EQ(scroll->verticalNormalizedPosition(), 0);
    content->SetAnchoredPosition({0, -350}); // its bottom below the view's
    // Read before a frame runs, as the elastic view would pull the content back.
    EXPECT_EQ(scroll->verticalNormalizedPosition(), 1);
}

} // namespace
