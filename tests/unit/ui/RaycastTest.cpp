/*
 * Checks which images lie under a screen point, listed from front to back by HitNames, and how
 * canvas sorting, raycasters and canvas groups change that list. Each test builds its own
 * canvases, alters settings and asks again. The last test leaves hits aside and checks how alpha
 * and interactability combine from the groups above an object.
 */
#include "UiTestScene.h"

#include "engine/ui/CanvasGroup.h"

#include <functional>

namespace {

using engine::Vector2;
using uitest::kCentre;

class RaycastTest : public uitest::UiScene {};

// Canvases "Low" (order 0) and "High" (order 5) on the default layer, "Ui" on
// the "UI" layer with order -10, and a nested canvas under Low; every image
// covers the centre of the screen.
TEST_F(RaycastTest, OrderAcrossCanvasesSortingLayersAndOrders) {
    auto low = MakeCanvas("Low", 0);
    auto lowBack = MakeImage("LowBack", low->transform());
    auto lowFront = MakeImage("LowFront", low->transform());      // later sibling: drawn on top
    // LowBack's whole subtree is drawn before its next sibling, so LowChild is above LowBack yet
    // under LowFront.
    auto lowChild = MakeImage("LowChild", lowBack->transform(), {0, 0}, {100, 100}); // child: above its parent
    auto high = MakeCanvas("High", 5);
    MakeImage("HighImage", high->transform());
    auto ui = MakeCanvas("Ui", -10);
    // The layer is compared before the order, which puts this canvas in front of High in spite of
    // -10 against 5.
    ui->SetSortingLayerName("UI");
    MakeImage("UiImage", ui->transform());
    auto nested = MakeCanvas("Nested", 0, low->transform());
    MakeImage("NestedImage", nested->transform());

    struct Case {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> expected;
    } cases[] = {
        {"layer first, then order, then draw order", [] {},
         {"UiImage", "HighImage", "NestedImage", "LowFront", "LowChild", "LowBack"}},
        {"a nested canvas overriding the sorting draws by its own order",
         [&] { nested->SetOverrideSorting(true); nested->SetSortingOrder(10); },
         {"UiImage", "NestedImage", "HighImage", "LowFront", "LowChild", "LowBack"}},
        {"a nested canvas without override sorts with its parent, whatever its own order",
         [&] { nested->SetOverrideSorting(false); nested->SetSortingOrder(100); },
         {"UiImage", "HighImage", "NestedImage", "LowFront", "LowChild", "LowBack"}},
        {"equal sorting: the canvas later in the hierarchy is on top",
         [&] { high->SetSortingOrder(0); },
         {"UiImage", "HighImage", "NestedImage", "LowFront", "LowChild", "LowBack"}},
        {"a higher order lifts a canvas above a later one",
         [&] { low->SetSortingOrder(1); },
         {"UiImage", "NestedImage", "LowFront", "LowChild", "LowBack", "HighImage"}},
        {"images that do not take hits, or are off, are passed over",
         [&] { lowFront->SetRaycastTarget(false); lowChild->SetEnabled(false); },
         {"UiImage", "NestedImage", "LowBack", "HighImage"}},
        {"an unknown layer sorts as Default", [&] { ui->SetSortingLayerName("NoSuchLayer"); },
         {"NestedImage", "LowBack", "HighImage", "UiImage"}},
    };
    // Changes pile up from case to case, so the rows must keep their order. By the last one Low
    // has order 1, High 0 and Ui -10, and LowFront and LowChild are still out. With Ui sorting as
    // Default the plain orders decide: NestedImage and LowBack, then HighImage, then UiImage.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_EQ(HitNames(kCentre), c.expected);
    }
    EXPECT_TRUE(HitNames({5, 5}).empty()) << "nothing covers the corner";
}

TEST_F(RaycastTest, NestedCanvasNeedsItsOwnRaycaster) {
    auto root = MakeCanvas("Root");
    auto nested = MakeCanvas("Nested", 0, root->transform());
    MakeImage("Inner", nested->transform());
    EXPECT_EQ(HitNames(kCentre), std::vector<std::string>{"Inner"});
    // Root's raycaster stays on, yet the hit is gone: it does not answer for the graphics of a
    // canvas nested in its own.
    nested->GetComponent<engine::GraphicRaycaster>()->SetEnabled(false);
    EXPECT_TRUE(HitNames(kCentre).empty());
}

TEST_F(RaycastTest, CanvasGroupsThatBlockAndThatPass) {
    auto canvas = MakeCanvas("Canvas");
    // Outside both groups, so it is hit in every case, whether or not the button in front of it
    // is.
    auto below = MakeImage("Below", canvas->transform());
    auto panel = MakeRect("Panel", canvas->transform(), {0, 0}, {400, 400});
    auto group = panel->gameObject()->AddComponent<engine::CanvasGroup>();
    auto inner = MakeRect("Inner", panel, {0, 0}, {300, 300});
    auto innerGroup = inner->gameObject()->AddComponent<engine::CanvasGroup>();
    MakeImage("Button", inner);

    struct Case {
        const char* name;
        // The button is hit if no enabled group on the way up from it has blocking off, and the
        // walk ends at a group that ignores its parents. In the fourth row the inner group blocks
        // and ignores its parents, so the outer group's false is not reached and the button is
        // hit.
        bool groupBlocks, innerBlocks, innerIgnoresParents, groupEnabled;
        std::vector<std::string> expected;
    } cases[] = {
        {"groups that block raycasts let hits through to their graphics", true, true, false, true, {"Button", "Below"}},
        {"a group that does not block hides its whole subtree from hits", false, true, false, true, {"Below"}},
        {"a non-blocking group lower down hides only its own subtree", true, false, false, true, {"Below"}},
        {"unless it ignores its parent groups", false, true, true, true, {"Button", "Below"}},
        {"a non-blocking group that ignores its parents still hides its subtree", true, false, true, true, {"Below"}},
        {"a disabled group counts for nothing", false, true, false, false, {"Button", "Below"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row sets all four values, so unlike the sorting table these cases do not lean on
        // each other.
        group->SetBlocksRaycasts(c.groupBlocks);
        group->SetEnabled(c.groupEnabled);
        innerGroup->SetBlocksRaycasts(c.innerBlocks);
        innerGroup->SetIgnoreParentGroups(c.innerIgnoresParents);
        EXPECT_EQ(HitNames(kCentre), c.expected);
    }
    (void)below;
}

TEST_F(RaycastTest, CanvasGroupValuesCombineDownTheTree) {
    auto canvas = MakeCanvas("Canvas");
    auto outer = MakeRect("Outer", canvas->transform(), {0, 0}, {100, 100});
    auto inner = MakeRect("Inner", outer, {0, 0}, {100, 100});
    auto leaf = MakeRect("Leaf", inner, {0, 0}, {100, 100});
    auto g1 = outer->gameObject()->AddComponent<engine::CanvasGroup>();
    auto g2 = inner->gameObject()->AddComponent<engine::CanvasGroup>();
    g1->SetAlpha(0.5f);
    g2->SetAlpha(0.5f);
    auto& go = *leaf->gameObject();
    // The leaf has no group of its own; the result is the product of the groups above it, 0.5 x
    // 0.5.
    EXPECT_FLOAT_EQ(engine::CanvasGroup::CombinedAlpha(go), 0.25f);
    EXPECT_TRUE(engine::CanvasGroup::AllowsInteraction(go));
    g1->SetInteractable(false);
    EXPECT_FALSE(engine::CanvasGroup::AllowsInteraction(go));
    // Ignoring parents cuts the outer group out of both results: its interactable flag no longer
    // counts, and alpha is the inner 0.5 alone.
    g2->SetIgnoreParentGroups(true);
    EXPECT_TRUE(engine::CanvasGroup::AllowsInteraction(go));
    EXPECT_FLOAT_EQ(engine::CanvasGroup::CombinedAlpha(go), 0.5f);
    g1->SetAlpha(3);
    EXPECT_FLOAT_EQ(g1->alpha(), 1) << "alpha is clamped";
}

} // namespace
