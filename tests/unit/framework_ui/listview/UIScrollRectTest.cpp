#include "ListViewFixture.h"

#include "engine/core/Object.h"
#include "engine/ui/Input.h"
#include "framework/ui/listview/UIScrollRect.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using engine::Input;
using engine::Vector2;
using vela::UIScrollRect;
using Axis = UIScrollRect::MovementAxis;
using Type = UIScrollRect::MovementType;

// A 1000-unit content in the 400-unit view, at its start: for a vertical
// view its top at the view's top (anchored y 0 .. 600 shows all of it), for
// a horizontal one its left at the view's left (anchored x 0 .. -600).
class UIScrollRectTest : public vela::test::ListViewFixture {
protected:
    // Layout comes last because it needs the content assigned, and because it clears the reports
    // that the setup itself may have caused.
    void SetUp() override {
        ListViewFixture::SetUp();
        scroll = view->gameObject()->AddComponent<UIScrollRect>();
        scroll->SetContent(content);
        scroll->onValueChanged().AddListener(engine::Action<Vector2>([this](Vector2 v) { reports.push_back(v); }));
        Layout(Axis::Vertical);
    }
    // The content is stretched to the view across the scroll axis, where its size delta of 0 means
    // the same size as its parent, and has a fixed 1000 units along it. Anchors and pivot sit on
    // the start edge, so an anchored position of 0 is the start.
    void Layout(Axis axis) {
        scroll->SetMovementDirection(axis);
        if (axis == Axis::Vertical) {
            content->SetAnchorMin({0, 1});
            content->SetAnchorMax({1, 1});
            content->SetPivot({0.5f, 1});
            content->SetSizeDelta({0, 1000});
        } else {
            content->SetAnchorMin({0, 0});
            content->SetAnchorMax({0, 1});
            content->SetPivot({0, 0.5f});
            content->SetSizeDelta({1000, 0});
        }
        content->SetAnchoredPosition({0, 0});
        scroll->StopMovement();
        // One frame lets the scroll view take in the new layout. The reports are cleared only
        // after it, as a layout change can cause a report of its own.
        Frames(1);
        reports.clear();
    }
    float Y() const { return content->anchoredPosition().y; }

    std::shared_ptr<UIScrollRect> scroll;
    std::vector<Vector2> reports;
};

TEST_F(UIScrollRectTest, DraggingPastTheStartByMovementType) {
    // The resistance formula for a pull of 100 in a 400-unit view: 100 * 0.55 / 400 + 1 = 1.1375,
    // and (1 - 1 / 1.1375) * 400 is about 48.4. The result approaches 400 but never reaches it,
    // however far the pointer goes.
    const float rubber = (1 - 1 / (100 * 0.55f / 400 + 1)) * 400; // about 48.4
    struct Case {
        const char* name;
        Axis axis;
        Type type;
        // Each pull also has a part across the scroll axis, which must have no effect on the
        // position.
        Vector2 pull;      // pointer movement after the threshold: away from the content
        Vector2 expected;  // the content's anchored position while held
    } cases[] = {
        {"vertical elastic: the rubber band", Axis::Vertical, Type::Elastic, {-30, -100}, {0, -rubber}},
        {"vertical clamped: never past the edge", Axis::Vertical, Type::Clamped, {-30, -100}, {0, 0}},
        {"vertical unrestricted: follows the pointer", Axis::Vertical, Type::Unrestricted, {-30, -100}, {0, -100}},
        {"horizontal elastic", Axis::Horizontal, Type::Elastic, {100, 40}, {rubber, 0}},
        {"horizontal clamped", Axis::Horizontal, Type::Clamped, {100, 40}, {0, 0}},
        {"horizontal unrestricted", Axis::Horizontal, Type::Unrestricted, {100, 40}, {100, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout(c.axis);
        scroll->SetMovementType(c.type);
        DragBy(c.pull);
        EXPECT_NEAR(content->anchoredPosition().x, c.expected.x, 1e-3) << "the other axis never moves";
        EXPECT_NEAR(content->anchoredPosition().y, c.expected.y, 1e-3);
        // The pointer has to be let go and the leftover speed removed, or the next case would
        // begin in the middle of a drag.
        Release();
        scroll->StopMovement();
    }
}

// Nine units stay below the distance at which a press becomes a drag, so neither the position nor
// the listener may notice it.
TEST_F(UIScrollRectTest, AMoveInsideTheDragThresholdMovesNothing) {
    Input::SimulatePointerDown(kCentre);
    Input::SimulatePointerMove(kCentre + Vector2{0, 9});
    Input::SimulatePointerUp(kCentre + Vector2{0, 9});
    Frames(4);
    EXPECT_EQ(Y(), 0);
    EXPECT_TRUE(reports.empty());
}

TEST_F(UIScrollRectTest, ReleaseWithAndWithoutInertia) {
    for (bool inertia : {true, false}) {
        SCOPED_TRACE(inertia ? "inertia" : "no inertia");
        Layout(Axis::Vertical);
        scroll->SetInertia(inertia);
        // Without edges no clamping or spring acts on the content, so the path shows nothing but
        // the decay of its own speed.
        scroll->SetMovementType(Type::Unrestricted);
        Fling({0, 300}, 50); // 50 units a frame, 3000 units a second
        const float atRelease = Y();
        EXPECT_NEAR(atRelease, 300, 1e-3);
        std::vector<float> path{atRelease};
        // Samples until two successive positions are equal, with 600 frames as the limit. The size
        // test comes first because path.size() - 2 would wrap around while only one sample exists.
        // Without inertia the first frame already repeats the position, hence the two samples
        // expected below.
        for (int i = 0; i < 600 && (path.size() < 2 || path.back() != path[path.size() - 2]); ++i) {
            Frames(1);
            path.push_back(Y());
        }
        if (!inertia) {
            EXPECT_EQ(path.size(), 2u);
            EXPECT_EQ(Y(), atRelease) << "stops as soon as the drag ends";
            continue;
        }
        ASSERT_GT(path.size(), 10u);
        EXPECT_GT(path[1] - path[0], 20) << "keeps the drag's speed at first";
        // Each frame's movement may not exceed the one before it, so the content slows down
        // steadily without a jerk.
        for (size_t i = 2; i < path.size(); ++i) EXPECT_LE(path[i] - path[i - 1], path[i - 1] - path[i - 2] + 1e-3);
        EXPECT_EQ(scroll->velocity().y, 0) << "comes to rest";
        // A touch stops the motion at once.
        scroll->SetVelocity({0, 2000});
        Input::SimulatePointerDown(kCentre);
        Frames(1);
        EXPECT_EQ(scroll->velocity().y, 0);
        Input::SimulatePointerUp(kCentre);
        Frames(1);
    }
}

// Covers both edges, 0 at the top and 600 at the bottom. A pull of 700 asks for 100 units beyond
// the bottom, and the elastic resistance reduces that, which is why the overshoot is only required
// to exceed 40.
TEST_F(UIScrollRectTest, ElasticOvershootSpringsBackToTheEdge) {
    struct Case {
        const char* name;
        Vector2 pull;
        float edge;
    } cases[] = {{"past the top", {0, -100}, 0}, {"past the bottom", {0, 700}, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout(Axis::Vertical);
        DragBy(c.pull);
        const float overshoot = Y() - c.edge;
        ASSERT_GT(std::fabs(overshoot), 40);
        // Letting go while the content still had speed would carry it further out, and the checks
        // on a steadily shrinking gap would fail.
        Frames(60); // held still: the drag's speed dies away
        Release();
        // Critically damped with the elasticity (0.1 s) as smoothing time:
        // 9/10 of the way back within two of it, within half a unit after a
        // second, and never past the edge.
        float gap = std::fabs(Y() - c.edge);
        for (int frame = 1; frame <= 60; ++frame) {
            Frames(1);
            const float now = std::fabs(Y() - c.edge);
            EXPECT_LE(now, gap + 1e-4) << "frame " << frame;
            // The product stays positive while the content is on the side it was pulled to.
            // Multiplying by the overshoot makes one check serve both edges, whose overshoots have
            // opposite signs.
            EXPECT_GE((Y() - c.edge) * overshoot, -1e-4) << "never passes the edge";
            // Eleven frames at 60 a second are about 0.18 s, just inside two smoothing times of
            // 0.1 s.
            if (frame == 11) {
                EXPECT_LT(now, std::fabs(overshoot) * 0.1f);
            }
            gap = now;
        }
        EXPECT_LT(gap, 0.5f);
        Frames(240);
        EXPECT_NEAR(Y(), c.edge, 2e-3) << "at the edge, within its 0.001 tolerance";
        const size_t atRest = reports.size();
        Frames(5);
        EXPECT_EQ(reports.size(), atRest) << "no report while nothing moves";
    }
}

// Pushes the content against both ends by drag, inertia, wheel and set velocity. The extremes are
// gathered over the watched frames, so a brief excursion would be caught even if the content came
// back afterwards.
TEST_F(UIScrollRectTest, ClampedNeverLeavesTheRange) {
    scroll->SetMovementType(Type::Clamped);
    float lowest = 0, highest = 0;
    auto watch = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            lowest = std::min(lowest, Y());
            highest = std::max(highest, Y());
        }
    };
    Input::SimulateDrag({kCentre, kCentre + Vector2{0, -100}, kCentre + Vector2{0, -400}});
    watch(5);
    Fling({0, 300}, 100); // hard toward the end: inertia carries it to the end, where it stays
    watch(120);
    EXPECT_NEAR(Y(), 600, 1e-3);
    Input::SimulateScroll(kCentre, {0, -50}); // wheel down past the end
    watch(2);
    // In one frame this speed covers about 1667 units, more than the whole range of 600, so the
    // start has to stop it in a single step.
    scroll->SetVelocity({0, -100000});
    watch(10);
    EXPECT_NEAR(Y(), 0, 1e-3);
    EXPECT_GE(lowest, -1e-3);
    EXPECT_LE(highest, 600 + 1e-3);
}

// The sensitivity of 10 turns wheel steps into units. A vertical step moves content against its
// sign and a sideways step along it, on whichever axis the view scrolls: 3 sideways gives +30 on a
// vertical view, 3 upward gives -30 on a horizontal one.
TEST_F(UIScrollRectTest, WheelDrivesTheOneAxis) {
    struct Case {
        const char* name;
        Axis axis;
        Vector2 wheel;
        Vector2 moved;
    } cases[] = {
        {"vertical, wheel up: content down", Axis::Vertical, {0, 1}, {0, -10}},
        {"vertical, sideways wheel dominates", Axis::Vertical, {3, 1}, {0, 30}},
        {"vertical, a tie goes to the wheel's own axis", Axis::Vertical, {2, -2}, {0, 20}},
        {"horizontal, vertical wheel dominates, inverted", Axis::Horizontal, {1, 3}, {-30, 0}},
        {"horizontal, sideways wheel", Axis::Horizontal, {-2, 1}, {-20, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout(c.axis);
        scroll->SetMovementType(Type::Unrestricted);
        scroll->SetScrollSensitivity(10);
        Input::SimulateScroll(kCentre, c.wheel);
        Frames(1);
        EXPECT_NEAR(content->anchoredPosition().x, c.moved.x, 1e-3);
        EXPECT_NEAR(content->anchoredPosition().y, c.moved.y, 1e-3);
    }
}

TEST_F(UIScrollRectTest, NormalizedPositionBothWays) {
    struct Case {
        float normalized;
        float y;
    } cases[] = {{1, 0}, {0, 600}, {0.25f, 450}, {0.5f, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.normalized);
        scroll->SetVerticalNormalizedPosition(c.normalized);
        EXPECT_NEAR(Y(), c.y, 1e-3);
        EXPECT_NEAR(scroll->verticalNormalizedPosition(), c.normalized, 1e-5);
        EXPECT_NEAR(scroll->normalizedPosition().y, c.normalized, 1e-5);
    }
    // The content fills the view across: its horizontal position reads one end.
    EXPECT_EQ(scroll->horizontalNormalizedPosition(), 0);

    // Reading follows the content wherever it was moved.
    content->SetAnchoredPosition({0, 150});
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.75f, 1e-5);

    // A change below 0.01 units moves nothing and keeps the speed.
    scroll->SetVelocity({0, 500});
    // Dividing by the 600 hidden units turns a distance into a normalized change, here 0.005
    // units, half the smallest move that is carried out.
    scroll->SetVerticalNormalizedPosition(0.75f + 0.005f / 600);
    EXPECT_EQ(Y(), 150);
    EXPECT_EQ(scroll->velocity().y, 500);
    scroll->SetNormalizedPosition({0, 1});
    EXPECT_NEAR(Y(), 0, 1e-3);
    EXPECT_EQ(scroll->velocity().y, 0) << "a real move stops the motion on that axis";
}

// With nothing hidden there is no range to divide by, so the reading can only be 0 or 1. It is 1
// when the content's bottom is below the view's: at -350 a 100-unit content spans 350 to 450 below
// the view's top, past 400. An exact fit reads 0.
TEST_F(UIScrollRectTest, ContentSmallerThanTheViewReadsOneEnd) {
    content->SetSizeDelta({0, 100});
    Frames(1);
    EXPECT_EQ(scroll->verticalNormalizedPosition(), 0);
    content->SetAnchoredPosition({0, -350}); // its bottom below the view's
    EXPECT_EQ(scroll->verticalNormalizedPosition(), 1);
    content->SetSizeDelta({0, kView}); // exactly the view's size
    content->SetAnchoredPosition({0, 0});
    EXPECT_EQ(scroll->verticalNormalizedPosition(), 0);
    scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_EQ(Y(), 0) << "nothing hidden, nothing to move";
    // Dragged, it springs back to its start.
    DragBy({0, 80});
    Release();
    Frames(300);
    EXPECT_NEAR(Y(), 0, 2e-3);
}

// Inertia is off and there are no edges, so a wheel step causes one movement and no later frames
// that would add reports.
TEST_F(UIScrollRectTest, ValueChangedOncePerFrameThatMoved) {
    scroll->SetMovementType(Type::Unrestricted);
    scroll->SetInertia(false);
    Frames(3);
    EXPECT_TRUE(reports.empty()) << "nothing moved";
    // A wheel step is one report.
    Input::SimulateScroll(kCentre, {0, -3});
    Frames(1);
    ASSERT_EQ(reports.size(), 1u);
    // Three units of the 600 hidden ones were scrolled from the start, where the value is 1. The
    // horizontal part reads 0 because the content is as wide as the view.
    EXPECT_NEAR(reports[0].y, 1 - 3.0f / 600, 1e-5);
    EXPECT_EQ(reports[0].x, 0);
    Frames(3);
    EXPECT_EQ(reports.size(), 1u);
    // A change of the view's size is a change too.
    view->SetSizeDelta({kView, 300});
    Frames(1);
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(UIScrollRectTest, DisablingStopsAllMotion) {
    scroll->SetMovementType(Type::Unrestricted);
    scroll->SetVelocity({0, 3000});
    Frames(1);
    const float moved = Y();
    EXPECT_GT(moved, 0);
    // Disabling has to clear the speed itself. If it only paused the updates, the remaining speed
    // would move the content again once the view is enabled.
    scroll->SetEnabled(false);
    scroll->SetEnabled(true);
    Frames(5);
    EXPECT_EQ(Y(), moved);
    EXPECT_EQ(scroll->velocity().y, 0);
}

TEST_F(UIScrollRectTest, OnlyThePrimaryButtonDrags) {
    const Vector2 path[] = {kCentre, kCentre + Vector2{0, 50}, kCentre + Vector2{0, 120}};
    // The path goes well beyond the drag threshold, so the button alone must be the reason that
    // nothing moves.
    Input::SimulateDrag({path[0], path[1], path[2]}, engine::PointerButton::Right);
    Frames(5);
    EXPECT_EQ(Y(), 0);
}

} // namespace

namespace {

// A deceleration rate is a share of speed: values outside 0..1 are kept to
// it (a negative one made the position NaN for good), NaN is refused, and a
// fling with the stored rate ends in range with a finite position.
TEST_F(UIScrollRectTest, DecelerationRateIsAShareOfSpeed) {
    struct Case {
        float rate;
        float stored;
    } cases[] = {{-0.5f, 0}, {-INFINITY, 0}, {2.5f, 1}, {INFINITY, 1}, {NAN, 0.135f}, {0.5f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        Layout(Axis::Vertical);
        scroll->SetDecelerationRate(0.135f);
        scroll->SetDecelerationRate(c.rate);
        EXPECT_EQ(scroll->decelerationRate(), c.stored);
        scroll->SetMovementType(Type::Clamped);
        scroll->SetVelocity({0, 900});
        Frames(120);
        EXPECT_TRUE(std::isfinite(Y()));
        EXPECT_GE(Y(), -1e-3);
        EXPECT_LE(Y(), 600 + 1e-3);
    }
}

} // namespace
