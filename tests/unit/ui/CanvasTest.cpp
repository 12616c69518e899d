/*
 * Checks how canvases take their size and scale from the screen, how nested canvases find their
 * root and sorting canvas, and how the screen limits its own values. The screen is shared state: a
 * test sets its resolution, lets a canvas update run, by force or through a frame, and then reads
 * the rectangles. The shared UI scene supplies the canvas, the rectangles and the frames.
 */
#include "UiTestScene.h"

#include "engine/ui/CanvasScaler.h"

#include <cmath>

namespace {

using engine::CanvasScaler;
using engine::Screen;
using engine::Vector2;

class CanvasTest : public uitest::UiScene {};

TEST_F(CanvasTest, ScalerFactorsAndRootRectangleForScreens) {
    auto canvas = MakeCanvas("UICanvas");
    auto scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
    scaler->SetUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution({1080, 1920});
    // Match 0 follows the width and 1 the height: on 1080 x 2340 these give 1080/1080 = 1 and
    // 2340/1920 = 1.21875, and halfway gives their geometric mean, about 1.104. Expand takes the
    // smaller ratio and Shrink the larger: for 1440 x 1920 they are 1 and 1.333.
    struct Case {
        const char* name;
        int w, h;
        CanvasScaler::ScreenMatchMode mode;
        float match;
        float factor;
    } cases[] = {
        {"the reference screen", 1080, 1920, CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 0, 1},
        {"taller phone, match width", 1080, 2340, CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 0, 1},
        {"taller phone, match height", 1080, 2340, CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 1, 2340.0f / 1920},
        {"taller phone, halfway: geometric mean", 1080, 2340, CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 0.5f,
         std::sqrt(2340.0f / 1920)},
        {"twice the reference, any match", 2160, 3840, CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 0.3f, 2},
        {"expand: the design fits", 1440, 1920, CanvasScaler::ScreenMatchMode::Expand, 0, 1},
        {"shrink: the design covers", 1440, 1920, CanvasScaler::ScreenMatchMode::Shrink, 0, 1440.0f / 1080},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen::SetResolution(c.w, c.h);
        scaler->SetScreenMatchMode(c.mode);
        scaler->SetMatchWidthOrHeight(c.match);
        EXPECT_NEAR(scaler->ComputeScaleFactor(), c.factor, 1e-4);
        // The scaler's factor can be computed at once, but the canvas takes up the new screen only
        // in a canvas update, which is forced here instead of running a frame.
        engine::Canvas::ForceUpdateCanvases();
        auto rt = canvas->rectTransform();
        EXPECT_NEAR(canvas->scaleFactor(), c.factor, 1e-4);
        // The root rectangle is in canvas units, the screen size divided by the factor: 1080 x
        // 2340 at 1.21875 becomes about 886 x 1920.
        EXPECT_NEAR(rt->rect().width, c.w / c.factor, 1e-2);
        EXPECT_NEAR(rt->rect().height, c.h / c.factor, 1e-2);
        // The canvas covers the screen: its corners are the screen's.
        auto corners = rt->GetWorldCorners();
        EXPECT_NEAR(corners[0].x, 0, 1e-2);
        EXPECT_NEAR(corners[0].y, 0, 1e-2);
        EXPECT_NEAR(corners[2].x, c.w, 1e-2);
        EXPECT_NEAR(corners[2].y, c.h, 1e-2);
    }
    scaler->SetUiScaleMode(CanvasScaler::ScaleMode::ConstantPixelSize);
    // In this mode the factor is the given one whatever the screen is, and it shows on the canvas
    // without an update.
    scaler->SetScaleFactor(1.5f);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.5f);
}

TEST_F(CanvasTest, RootCanvasFollowsTheScreenInTheNextCanvasUpdate) {
    auto canvas = MakeCanvas("UICanvas");
    auto panel = MakeRect("Panel", canvas->transform(), {0, 0}, {0, 0});
    panel->SetAnchorMin({0, 0});
    panel->SetAnchorMax({1, 1});
    // With anchors stretched to the parent, the size delta is added to the parent's size: 1080 -
    // 40 = 1040 and 1920 - 40 = 1880, a margin of 20 on each side. After the turn the same margin
    // gives 1880 x 1040.
    panel->SetSizeDelta({-40, -40});
    EXPECT_EQ(panel->rect().size(), Vector2(1040, 1880));

    Screen::SetResolution(1920, 1080); // the device turns
    EXPECT_EQ(canvas->rectTransform()->rect().size(), Vector2(1080, 1920)) << "not before the canvas update";
    Frames(1);
    EXPECT_EQ(canvas->rectTransform()->rect().size(), Vector2(1920, 1080));
    EXPECT_EQ(panel->rect().size(), Vector2(1880, 1040));
    EXPECT_EQ(panel->GetWorldCorners()[0], engine::Vector3(20, 20, 0));
}

TEST_F(CanvasTest, NestedCanvasesKnowTheirRootAndSorting) {
    auto root = MakeCanvas("Root", 3);
    auto nested = MakeCanvas("Nested", 7, root->transform());
    EXPECT_TRUE(root->isRootCanvas());
    EXPECT_FALSE(nested->isRootCanvas());
    EXPECT_EQ(nested->rootCanvas(), root);
    EXPECT_EQ(nested->sortingCanvas(), root);
    // A nested canvas sorts with its root until it overrides sorting; from then on it is its own
    // sorting canvas.
    nested->SetOverrideSorting(true);
    EXPECT_EQ(nested->sortingCanvas(), nested);
    root->SetEnabled(false);
    EXPECT_TRUE(nested->isRootCanvas()) << "a disabled canvas is no parent";
}

TEST_F(CanvasTest, ScreenSafeAreaStartsFullAndIsSettable) {
    Screen::SetResolution(2400, 1080);
    EXPECT_EQ(Screen::safeArea(), engine::Rect(0, 0, 2400, 1080));
    Screen::SetSafeArea({100, 0, 2200, 1080});
    EXPECT_EQ(Screen::safeArea(), engine::Rect(100, 0, 2200, 1080));
    // Zero and negative sizes are raised to 1, so the screen never has an empty side here.
    Screen::SetResolution(0, -5);
    EXPECT_EQ(Screen::width(), 1);
    EXPECT_EQ(Screen::height(), 1);
}

} // namespace
