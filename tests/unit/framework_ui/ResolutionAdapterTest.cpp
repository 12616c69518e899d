/*
 * Checks what ResolutionAdapter derives from a design size, the screen and the safe area: aspect
 * types, two scales and the insets in screen and design units. Its state is static, so a test may
 * call Init repeatedly over the same state, while those that need it uninitialised rely on having
 * their own process. Later tests change the screen after Init and run frames, which leads from the
 * scheduled size check to a new measurement, refreshed canvases and then the listeners.
 */
#include "FrameworkUiFixture.h"

#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "framework/core/Scheduler.h"
#include "framework/ui/ResolutionAdapter.h"

#include <cmath>
#include <vector>

namespace {

using engine::Rect;
using engine::Screen;
using engine::Vector2;
using vela::AspectType;
using vela::ResolutionAdapter;

// The fields are in the order of the adapter's four output arguments, so {132, 68, 0, 0} in the
// table reads top, bottom, left, right. An empty {} means no inset at all.
struct Insets {
    float top = 0, bottom = 0, left = 0, right = 0;
};

Insets ScreenInsets() {
    Insets i;
    ResolutionAdapter::GetSafeEdgeSize_InScreen(i.top, i.bottom, i.left, i.right);
    return i;
}

Insets DesignInsets() {
    Insets i;
    ResolutionAdapter::GetSafeEdgeSize_InDesign(i.top, i.bottom, i.left, i.right);
    return i;
}

// Compares with a small tolerance, because scales such as 400 / 1080 have no exact float value.
void ExpectInsets(const Insets& actual, const Insets& expected) {
    EXPECT_FLOAT_EQ(actual.top, expected.top);
    EXPECT_FLOAT_EQ(actual.bottom, expected.bottom);
    EXPECT_FLOAT_EQ(actual.left, expected.left);
    EXPECT_FLOAT_EQ(actual.right, expected.right);
}

void ExpectRect(const Rect& actual, const Rect& expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.width, expected.width);
    EXPECT_FLOAT_EQ(actual.height, expected.height);
}

class ResolutionAdapterTest : public vela::test::FrameworkUiFixture {};

TEST_F(ResolutionAdapterTest, ClassifiesScalesAndInsetsTheSafeArea) {
    struct Case {
        const char* name;
        Vector2 design;
        int width, height;
        Rect safe; // width 0: the whole screen
        // The aspect is width over height: below the design's it is Tall, above it Wide. For 1080
        // x 2340 it is 0.46 against 0.5625, so Tall. The safe area is classified by its own shape
        // and may differ from the screen.
        AspectType screenType, safeType;
        // The two ratios of screen to design, the smaller as fitIn and the larger as envelope:
        // 2400 / 1920 = 1.25 and 1080 / 1080 = 1 give 1 and 1.25. A screen of the design's own
        // shape gets 1 for both.
        float fitIn, envelope;
        // Design insets are the screen insets divided by fitIn. The safe area's y counts from the
        // bottom, so {0, 68, 1080, 2140} on a height of 2340 leaves 68 below and 2340 - 68 - 2140
        // = 132 above; at scale 2 these are 34 and 66.
        Insets inScreen, inDesign;
        // The size is the design less its insets. The position is the shift of the centre, not a
        // corner: (left - right) / 2 and (bottom - top) / 2, so a left inset of 162 gives x = 81.
        Rect safeInDesign;
    } cases[] = {
        {"tall phone, design width kept", {1080, 1920}, 1080, 2340, {},
         AspectType::Tall, AspectType::Tall, 1, 2340.0f / 1920, {}, {}, {0, 0, 1080, 1920}},
        {"the design's shape at a higher resolution: both scales stay 1", {1080, 1920}, 1440, 2560, {},
         AspectType::Standard, AspectType::Standard, 1, 1, {}, {}, {0, 0, 1080, 1920}},
        {"wide screen with side notches", {1920, 1080}, 2400, 1080, {100, 0, 2200, 1080},
         AspectType::Wide, AspectType::Wide, 1, 1.25f, {0, 0, 100, 100}, {0, 0, 100, 100}, {0, 0, 1720, 1080}},
        // fitIn 1080 / 540 = 2; envelope 2340 / 960; safe aspect 1080 / 2140 is still tall.
        {"tall, twice the design: notch 132 px, home bar 68 px", {540, 960}, 1080, 2340, {0, 68, 1080, 2140},
         AspectType::Tall, AspectType::Tall, 2, 2340.0f / 960, {132, 68, 0, 0}, {66, 34, 0, 0},
         {0, (34.0f - 66) / 2, 540, 960 - 100}},
        // fitIn 400 / 1080, envelope 960 / 1920; the left inset is 60 px = 162 design units.
        {"wide, smaller than the design, notch on the left", {1920, 1080}, 960, 400, {60, 0, 900, 400},
         AspectType::Wide, AspectType::Wide, 400.0f / 1080, 0.5f, {0, 0, 60, 0}, {0, 0, 162, 0},
         {81, 0, 1920 - 162, 1080}},
        // The screen has the design's shape; the safe area without the top 120 px is wider than it.
        {"safe area of another shape than the screen", {1080, 1920}, 1080, 1920, {0, 0, 1080, 1800},
         AspectType::Standard, AspectType::Wide, 1, 1, {120, 0, 0, 0}, {120, 0, 0, 0}, {0, -60, 1080, 1800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen::SetResolution(c.width, c.height);
        // Comes after SetResolution and before Init, which measures both. Rows without a safe area
        // rely on SetResolution making it the whole screen.
        if (c.safe.width > 0) Screen::SetSafeArea(c.safe);
        ResolutionAdapter::Init(c.design);

        EXPECT_TRUE(ResolutionAdapter::inited());
        EXPECT_EQ(ResolutionAdapter::screenResolution(), Vector2(c.width, c.height));
        EXPECT_EQ(ResolutionAdapter::designResolution(), c.design);
        EXPECT_FLOAT_EQ(ResolutionAdapter::screenAspect(), static_cast<float>(c.width) / c.height);
        EXPECT_FLOAT_EQ(ResolutionAdapter::designAspect(), c.design.x / c.design.y);
        EXPECT_EQ(ResolutionAdapter::screenAspectType(), c.screenType);
        EXPECT_EQ(ResolutionAdapter::safeAspectType(), c.safeType);
        EXPECT_FLOAT_EQ(ResolutionAdapter::fitInScale(), c.fitIn);
        EXPECT_FLOAT_EQ(ResolutionAdapter::screenScale(), c.fitIn);
        EXPECT_FLOAT_EQ(ResolutionAdapter::envelopeScale(), c.envelope);
        ExpectInsets(ScreenInsets(), c.inScreen);
        ExpectInsets(DesignInsets(), c.inDesign);
        ExpectRect(ResolutionAdapter::GetSafeArea_InDesign(), c.safeInDesign);
    }
}

TEST_F(ResolutionAdapterTest, BeforeInitEverythingIsZeroAndTheDesignInsetsAreNotDividedByZero) {
    // Leaves 50 pixels below and 70 above, so that the insets are not zero on the screen and a
    // division by the still zero scale would show.
    Screen::SetSafeArea({0, 50, 1080, 1800});
    EXPECT_FALSE(ResolutionAdapter::inited());
    EXPECT_EQ(ResolutionAdapter::fitInScale(), 0);
    EXPECT_EQ(ResolutionAdapter::envelopeScale(), 0);
    EXPECT_EQ(ResolutionAdapter::screenResolution(), Vector2());
    ExpectInsets(DesignInsets(), {});
    ExpectRect(ResolutionAdapter::GetSafeArea_InDesign(), {});
}

TEST_F(ResolutionAdapterTest, InitRefusesADesignWithoutArea) {
    // NaN needs its own case because comparisons such as x <= 0 are false for it.
    for (Vector2 design : {Vector2{0, 1920}, Vector2{1080, 0}, Vector2{-1080, 1920}, Vector2{NAN, 1920}}) {
        SCOPED_TRACE(testing::Message() << design.x << " x " << design.y);
        EXPECT_THROW(ResolutionAdapter::Init(design), engine::ArgumentException);
        EXPECT_FALSE(ResolutionAdapter::inited());
    }
    // A refused Init must not leave a size check behind in the scheduler.
    EXPECT_EQ(vela::Scheduler::diagnostics().registered, 0);
}

TEST_F(ResolutionAdapterTest, MeasuringWritesTheScreenTheSafeAreaAndTheType) {
    Screen::SetResolution(1080, 2340);
    Screen::SetSafeArea({0, 68, 1080, 2140});
    // Has to exist before Init, because the messages are written while Init measures.
    engine::LogCapture log;
    ResolutionAdapter::Init({1080, 1920});
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                  "screenResolution: (1080.00, 2340.00)",
                                  "safeArea: (x:0.00, y:68.00, width:1080.00, height:2140.00)",
                                  "screenType: Tall",
                              }));
}

// Records what a size-change listener saw.
struct SizeWatcher {
    int calls = 0;
    Vector2 screen;
    AspectType type = AspectType::Standard;
    float envelope = 0;
    Rect canvasRect;
    std::shared_ptr<engine::RectTransform> canvas;
    // Copies the values during the call, so the test sees what held at that moment and not what
    // the rest of the frame made of it. The canvas must be set before this can run.
    void OnChanged() {
        ++calls;
        screen = ResolutionAdapter::screenResolution();
        type = ResolutionAdapter::screenAspectType();
        envelope = ResolutionAdapter::envelopeScale();
        canvasRect = canvas->rect();
    }
};

TEST_F(ResolutionAdapterTest, ARotationIsMeasuredCanvasesRefreshedAndListenersToldOnce) {
    SizeWatcher watcher;
    watcher.canvas = RectOf(MakeCanvas());
    // Refers to the local watcher by pointer and is held in a variable so that the same action can
    // be removed before the watcher goes away.
    const auto listener = engine::Action<>::Bind<&SizeWatcher::OnChanged>(&watcher);
    ResolutionAdapter::Init({1080, 1920});
    ResolutionAdapter::onScreenSizeChanged().Add(listener);
    // Neither the first measurement in Init nor frames with an unchanged size count as a change.
    Frames(3);
    EXPECT_EQ(watcher.calls, 0);

    Screen::SetResolution(1920, 1080);
    Frames(1);
    ASSERT_EQ(watcher.calls, 1);
    // The listener runs after the new measurement and after the canvases took
    // the new screen, in the update phase before the frame's own canvas update.
    EXPECT_EQ(watcher.screen, Vector2(1920, 1080));
    EXPECT_EQ(watcher.type, AspectType::Wide);
    EXPECT_FLOAT_EQ(watcher.envelope, 1920.0f / 1080);
    EXPECT_EQ(watcher.canvasRect.size(), Vector2(1920, 1080));
    EXPECT_FLOAT_EQ(ResolutionAdapter::fitInScale(), 1080.0f / 1920);

    Frames(3);
    EXPECT_EQ(watcher.calls, 1);

    // A new safe area with the same screen size goes unnoticed.
    Screen::SetSafeArea({100, 0, 1720, 1080});
    Frames(2);
    EXPECT_EQ(watcher.calls, 1);
    // Still the area measured at the rotation, since only a different screen size starts a new
    // measurement.
    EXPECT_EQ(ResolutionAdapter::safeArea(), Rect(0, 0, 1920, 1080));

    ResolutionAdapter::onScreenSizeChanged().Remove(listener);
    // With the listener gone the adapter goes on measuring: the count stays at 1 while the type
    // turns back to Standard.
    Screen::SetResolution(1080, 1920);
    Frames(1);
    EXPECT_EQ(watcher.calls, 1);
    EXPECT_EQ(ResolutionAdapter::screenAspectType(), AspectType::Standard);
}

TEST_F(ResolutionAdapterTest, ASecondInitKeepsTheOneSizeCheck) {
    ResolutionAdapter::Init({1080, 1920});
    ResolutionAdapter::Init({540, 960});
    // The second Init replaces the design but adds no second check, which would otherwise be
    // registered beside the first.
    EXPECT_EQ(vela::Scheduler::diagnostics().registered, 1);
    EXPECT_EQ(ResolutionAdapter::designResolution(), Vector2(540, 960));

    int calls = 0;
    engine::Action<> count([&] { ++calls; });
    ResolutionAdapter::onScreenSizeChanged().Add(count);
    Screen::SetResolution(1080, 2340);
    Frames(2);
    EXPECT_EQ(calls, 1);
    // 1080 / 540 = 2 is the smaller ratio for the second design; the first would have given 1.
    EXPECT_FLOAT_EQ(ResolutionAdapter::fitInScale(), 2);
    // The action holds a reference to the local calls, so it must leave the static list before the
    // test returns.
    ResolutionAdapter::onScreenSizeChanged().Remove(count);
}

} // namespace
