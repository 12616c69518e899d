/*
 * Checks the arithmetic that turns anchors, pivot, anchored position and size delta into a
 * rectangle, a local position and world corners, and back again. Tests place rectangles under a
 * 400 x 300 parent and read the results straight away, with no frame run in between. Parents are
 * resized, moved, scaled and exchanged to show which values are kept and which are worked out
 * anew.
 */
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

#include <gtest/gtest.h>

namespace {

using engine::Engine;
using engine::GameObject;
using engine::Rect;
using engine::RectTransform;
using engine::Vector2;
using engine::Vector3;

// The first argument picks among the three overloads, which lets callers write the expected value
// as a bare brace list.
void ExpectNear(Vector2 a, Vector2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
}
void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
}
void ExpectNear(Rect a, Rect b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.width, b.width, 1e-4);
    EXPECT_NEAR(a.height, b.height, 1e-4);
}

class RectTransformTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Instance().UseManualClock();
        parent = MakeRect("Parent");
        parent->SetSizeDelta({400, 300}); // rect (-200, -150, 400, 300)
    }
    void TearDown() override { Engine::Instance().Reset(); }

    static std::shared_ptr<RectTransform> MakeRect(const std::string& name,
                                                   const std::shared_ptr<RectTransform>& under = nullptr) {
        auto rt = GameObject::Create(name)->AddComponent<RectTransform>();
        // False keeps the anchored placement under the new parent; true would keep the world
        // position instead.
        if (under) rt->SetParent(under, false);
        return rt;
    }

    std::shared_ptr<RectTransform> parent;
};

// Every value below is worked out by hand from the parent's rectangle
// (400 x 300, then 800 x 600, pivot in the middle).
TEST_F(RectTransformTest, PlacementBeforeAndAfterParentResize) {
    struct Case {
        const char* name;
        Vector2 anchorMin, anchorMax, pivot, anchored, sizeDelta;
        // Measured from the pivot. The size is the anchor span times the parent's size plus
        // sizeDelta, and the lower-left corner is minus pivot times size. Top strip: 1 x 400 + 0
        // wide, 0 x 300 + 50 high, pivot (0.5, 1), so (-200, -50, 400, 50).
        Rect rect;
        // The pivot's place in the parent: the parent's lower-left corner, plus the anchor point
        // that the pivot picks between anchorMin and anchorMax, plus anchored. Bottom-left case:
        // -200 + 0 + 30 = -170.
        Vector3 local;
        // The corners measured from their anchors: anchored - pivot x sizeDelta, then that plus
        // sizeDelta. With margins, x gives 0 - 0.5 x -20 = 10, then 10 - 20 = -10.
        Vector2 offsetMin, offsetMax;
        Rect rectAfter;
        Vector3 localAfter;
    } cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 20}, {100, 50},
         {-50, -25, 100, 50}, {10, 20, 0}, {-40, -5}, {60, 45},
         {-50, -25, 100, 50}, {10, 20, 0}},
        {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40},
         {-190, -130, 380, 260}, {0, 0, 0}, {10, 20}, {-10, -20},
         {-390, -280, 780, 560}, {0, 0, 0}},
        {"bottom-left corner, pivot bottom-left", {0, 0}, {0, 0}, {0, 0}, {30, 40}, {50, 60},
         {0, 0, 50, 60}, {-170, -110, 0}, {30, 40}, {80, 100},
         {0, 0, 50, 60}, {-370, -260, 0}},
        {"top-right corner, pivot top-right", {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {20, 20},
         {-20, -20, 20, 20}, {195, 145, 0}, {-25, -25}, {-5, -5},
         {-20, -20, 20, 20}, {395, 295, 0}},
        {"top strip", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 50},
         {-200, -50, 400, 50}, {0, 150, 0}, {0, -50}, {0, 0},
         {-400, -50, 800, 50}, {0, 300, 0}},
        {"stretched with pivot at the lower-left", {0, 0}, {1, 1}, {0, 0}, {5, 5}, {-10, -10},
         {0, 0, 390, 290}, {-195, -145, 0}, {5, 5}, {-5, -5},
         {0, 0, 790, 590}, {-395, -295, 0}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto rt = MakeRect(c.name, parent);
        rt->SetAnchorMin(c.anchorMin);
        rt->SetAnchorMax(c.anchorMax);
        rt->SetPivot(c.pivot);
        rt->SetSizeDelta(c.sizeDelta);
        rt->SetAnchoredPosition(c.anchored);
        ExpectNear(rt->rect(), c.rect);
        ExpectNear(rt->localPosition(), c.local);
        ExpectNear(rt->offsetMin(), c.offsetMin);
        ExpectNear(rt->offsetMax(), c.offsetMax);

        parent->SetSizeDelta({800, 600});
        ExpectNear(rt->rect(), c.rectAfter);
        ExpectNear(rt->localPosition(), c.localAfter);
        // These two are inputs: a resize changes what is derived from them, not the values
        // themselves.
        ExpectNear(rt->anchoredPosition(), c.anchored);
        ExpectNear(rt->sizeDelta(), c.sizeDelta);
        // The parent is shared by all cases, and each expects it to be 400 x 300 at the start.
        parent->SetSizeDelta({400, 300});
        ExpectNear(rt->localPosition(), c.local);
    }
}

TEST_F(RectTransformTest, ResizeCarriesThroughNestedStretchedRectangles) {
    auto middle = MakeRect("Middle", parent);
    middle->SetAnchorMin({0, 0});
    middle->SetAnchorMax({1, 1});
    middle->SetSizeDelta({-100, -100}); // 300 x 200
    auto leaf = MakeRect("Leaf", middle);
    leaf->SetAnchorMin({1, 0});
    leaf->SetAnchorMax({1, 0});
    leaf->SetPivot({1, 0});
    leaf->SetSizeDelta({10, 10});
    // Anchor and pivot are both lower-right corners, so the leaf sits on the middle's corner, (300
    // / 2, -200 / 2), whatever its own size.
    ExpectNear(leaf->localPosition(), {150, -100, 0});

    parent->SetSizeDelta({500, 400}); // middle 400 x 300
    ExpectNear(middle->rect(), {-200, -150, 400, 300});
    ExpectNear(leaf->localPosition(), {200, -150, 0});
}

TEST_F(RectTransformTest, OffsetAndEdgeSettersKeepTheOtherCorner) {
    auto rt = MakeRect("R", parent);
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({1, 1});
    rt->SetSizeDelta({0, 0});

    // The upper-right corner stays put, so the size takes up the change: 400 - 10 by 300 - 20.
    rt->SetOffsetMin({10, 20});
    ExpectNear(rt->rect(), {-195, -140, 390, 280});
    ExpectNear(rt->offsetMax(), {0, 0});
    rt->SetOffsetMax({-30, -40});
    ExpectNear(rt->offsetMin(), {10, 20});
    ExpectNear(rt->rect().size(), {360, 240});
    // Lower-left corner 10 and 20 in from the parent's: at (-190, -130) in the parent.
    ExpectNear(rt->localPosition().xy() + rt->rect().min(), {-190, -130});

    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 100);
    EXPECT_NEAR(rt->rect().width, 100, 1e-4);
    // The anchors still span 400, so a width of 100 needs 100 - 400.
    EXPECT_NEAR(rt->sizeDelta().x, -300, 1e-4);

    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 15, 40);
    // The edge setter moves both vertical anchors to the parent's top, so the height stops
    // following the parent.
    EXPECT_EQ(rt->anchorMin().y, 1);
    EXPECT_EQ(rt->anchorMax().y, 1);
    EXPECT_NEAR(rt->rect().height, 40, 1e-4);
    // Top edge 15 below the parent's top (150).
    EXPECT_NEAR(rt->localPosition().y + rt->rect().yMax(), 135, 1e-4);
}

TEST_F(RectTransformTest, WorldCornersMatricesAndScreenPoints) {
    parent->SetLocalPosition({400, 300, 0});
    parent->SetLocalScale({2, 2, 1});
    auto rt = MakeRect("R", parent);
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetPivot({0, 0});
    rt->SetSizeDelta({50, 25});
    rt->SetAnchoredPosition({10, 10}); // local (-190, -140)

    // Corners run from lower-left through upper-left and upper-right to lower-right. The first is
    // (400 + 2 x -190, 300 + 2 x -140) = (20, 20).
    auto corners = rt->GetWorldCorners();
    // world = (400, 300) + 2 * (local + corner)
    ExpectNear(corners[0], {20, 20, 0});
    ExpectNear(corners[1], {20, 70, 0});
    ExpectNear(corners[2], {120, 70, 0});
    ExpectNear(corners[3], {120, 20, 0});
    ExpectNear(rt->worldToLocalMatrix().MultiplyPoint({120, 70, 0}), {50, 25, 0});

    struct Case {
        Vector2 screen;
        Vector2 local;
        bool inside;
    } cases[] = {
        {{20, 20}, {0, 0}, true},
        {{70, 45}, {25, 12.5f}, true},
        {{119, 69}, {49.5f, 24.5f}, true},
        {{120, 45}, {50, 12.5f}, false}, // the max edge is outside
        {{10, 45}, {-5, 12.5f}, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "," << c.screen.y);
        // A point outside the rectangle still has a local position, such as (10 - 20) / 2 = -5, so
        // an empty result does not stand for "outside".
        auto local = engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, c.screen);
        ASSERT_TRUE(local.has_value());
        ExpectNear(*local, c.local);
        EXPECT_EQ(engine::RectTransformUtility::RectangleContainsScreenPoint(*rt, c.screen), c.inside);
    }

    // A zero scale flattens x, so the mapping cannot be inverted and there is no local point to
    // return.
    rt->SetLocalScale({0, 1, 1});
    EXPECT_FALSE(engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, {0, 0}).has_value());
}

TEST_F(RectTransformTest, ReparentingKeepsAnchoredPlacementOrWorldPosition) {
    auto other = MakeRect("Other");
    other->SetSizeDelta({100, 100});
    other->SetLocalPosition({1000, 0, 0});

    auto rt = MakeRect("R", parent);
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetAnchoredPosition({10, 10}); // local (-190, -140)
    rt->SetParent(other, false);
    ExpectNear(rt->anchoredPosition(), {10, 10});
    // Still 10 in from the parent's lower-left corner, which is now at -50.
    ExpectNear(rt->localPosition(), {-40, -40, 0});

    // This time the world position is kept: x is 1000 - 40 = 960. Measured from the parent's
    // corner that is 960 + 200 = 1160, and y is -40 + 150 = 110.
    rt->SetParent(parent, true);
    ExpectNear(rt->position(), {960, -40, 0});
    ExpectNear(rt->anchoredPosition(), {1160, 110});
}

TEST_F(RectTransformTest, TakingOverAPlainTransformKeepsItsPlace) {
    auto go = GameObject::Create("Plain");
    go->transform()->SetParent(parent, false);
    go->transform()->SetLocalPosition({5, 6, 7});
    auto rt = go->AddComponent<RectTransform>();
    // The new component takes the plain transform's place on the object, so transform() has to be
    // fetched again after the add.
    EXPECT_EQ(go->transform(), rt);
    EXPECT_EQ(rt->parent(), parent);
    ExpectNear(rt->localPosition(), {5, 6, 7});
    ExpectNear(rt->anchoredPosition(), {5, 6}); // centred anchors: reference at the parent's pivot
}

} // namespace
