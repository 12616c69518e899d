/*
 * Checks how UI rectangles follow the screen: one fixture puts a UISafeAreaSetter on a scaled
 * canvas, the other a BgAdapter on a child of an unscaled one. A test sets the screen, runs manual
 * frames and reads anchors, offsets, scale or size back from the RectTransform. The insets depend
 * on ResolutionAdapter, whose state the whole process shares, so it matters whether Init ran
 * before the setter was added. The setter keeps following screen changes until it is destroyed,
 * while a background is adapted in its first frame and then left alone.
 */
#include "FrameworkUiFixture.h"

#include "engine/core/Object.h"
#include "engine/ui/CanvasScaler.h"
#include "framework/ui/BgAdapter.h"
#include "framework/ui/ResolutionAdapter.h"
#include "framework/ui/UISafeAreaSetter.h"

namespace {

using engine::Screen;
using engine::Vector2;
using engine::Vector3;
using vela::BgAdapter;
using vela::ResolutionAdapter;
using vela::UISafeAreaSetter;

class UISafeAreaSetterTest : public vela::test::FrameworkUiFixture {
protected:
    // A 540 x 960 design on a canvas that scales with the screen's width.
    void SetUp() override {
        // The base sets the 1080 x 1920 screen that the canvas is scaled against, so it runs
        // first.
        FrameworkUiFixture::SetUp();
        auto canvas = MakeCanvas();
        auto scaler = canvas->gameObject()->AddComponent<engine::CanvasScaler>();
        scaler->SetUiScaleMode(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
        scaler->SetReferenceResolution({540, 960});
        // Match 0 takes the width alone: 1080 / 540 gives a scale of 2 on the fixture's screen.
        scaler->SetMatchWidthOrHeight(0);
        canvasRect = RectOf(canvas);
    }
    // With the anchors at the parent's corners the offsets are the insets themselves: offsetMin
    // holds left and bottom, offsetMax right and top, negative when inside the parent.
    static void ExpectFills(const std::shared_ptr<engine::RectTransform>& rt, Vector2 offsetMin, Vector2 offsetMax) {
        EXPECT_EQ(rt->anchorMin(), Vector2(0, 0));
        EXPECT_EQ(rt->anchorMax(), Vector2(1, 1));
        EXPECT_EQ(rt->offsetMin(), offsetMin);
        EXPECT_EQ(rt->offsetMax(), offsetMax);
    }
    std::shared_ptr<engine::RectTransform> canvasRect;
};

TEST_F(UISafeAreaSetterTest, KeepsItsRectangleInsideTheSafeAreaAcrossSizeChanges) {
    // Notch 132 px, home bar 68 px; fit-in scale 2.
    Screen::SetResolution(1080, 2340);
    Screen::SetSafeArea({0, 68, 1080, 2140});
    // Init comes before the setter is added, because the next check runs before any frame and
    // already expects real insets: bottom 68 / 2 = 34, top (2340 - 68 - 2140) / 2 = 66.
    ResolutionAdapter::Init({540, 960});
    auto safe = MakeRect("Safe", canvasRect, {0, 0}, {100, 100});
    auto setter = safe->gameObject()->AddComponent<UISafeAreaSetter>();
    ExpectFills(safe, {0, 34}, {0, -66});
    Frames(1);
    EXPECT_EQ(canvasRect->rect().size(), Vector2(540, 1170));
    EXPECT_EQ(safe->rect().size(), Vector2(540, 1070));

    // A taller phone with notches at both long sides after a rotation.
    Screen::SetResolution(2400, 1080);
    // The right inset is 2400 - 120 - 2160 = 120, equal to the left. The canvas now scales by 2400
    // / 540, but the offsets are expected in the adapter's fit-in scale.
    Screen::SetSafeArea({120, 0, 2160, 1080});
    Frames(1);
    // Wide against the design: fit-in scale 1080 / 960, insets 120 px = 106.67 units.
    const float inset = 120 / (1080.0f / 960);
    EXPECT_FLOAT_EQ(safe->offsetMin().x, inset);
    EXPECT_FLOAT_EQ(safe->offsetMax().x, -inset);
    EXPECT_EQ(safe->offsetMin().y, 0);
    EXPECT_EQ(safe->offsetMax().y, 0);

    engine::Object::Destroy(setter);
    Frames(1);
    EXPECT_EQ(ResolutionAdapter::onScreenSizeChanged().Count(), 0u);
    // This area has no side insets, so a setter that still listened would bring offsetMin.x back
    // to 0.
    Screen::SetResolution(1080, 2340);
    Screen::SetSafeArea({0, 68, 1080, 2140});
    Frames(1);
    EXPECT_FLOAT_EQ(safe->offsetMin().x, inset); // no longer followed
}

TEST_F(UISafeAreaSetterTest, BeforeTheAdapterIsInitialisedItFillsTheParent) {
    // Insets of 68 below and 52 above would show up in the offsets if they were used without Init.
    Screen::SetSafeArea({0, 68, 1080, 1800});
    auto safe = MakeRect("Safe", canvasRect, {30, 40}, {100, 100});
    safe->gameObject()->AddComponent<UISafeAreaSetter>();
    ExpectFills(safe, {0, 0}, {0, 0});
}

class BgAdapterTest : public vela::test::FrameworkUiFixture {
protected:
    // The background's parent is a 1080 x 1920 root canvas; the background is
    // centred, so its local y is its anchored y.
    std::shared_ptr<engine::RectTransform> MakeBg(BgAdapter::Type type, Vector2 size, float y) {
        auto rt = MakeRect("Bg", RectOf(MakeCanvas()), {0, y}, size);
        // The type is set after the component is added, which is in time because the adapter does
        // its work in the first frame.
        rt->gameObject()->AddComponent<BgAdapter>()->adType = type;
        return rt;
    }
};

TEST_F(BgAdapterTest, EnlargesToCoverItsParentOnce) {
    using T = BgAdapter::Type;
    const Vector3 unscaled{1, 1, 1};
    struct Case {
        const char* name;
        T type;
        Vector2 size;
        float y;
        // A scaled background is expected to end with z 0, an untouched one keeps z 1.
        Vector3 scale;
        // Half grows the size and leaves the scale: 1000 x 600 times 1.6 becomes 1600 x 960.
        Vector2 sizeAfter;
    } cases[] = {
        // width 1080 / 1000 = 1.08, height 1920 / 1500 = 1.28
        {"Normal: the larger factor", T::Normal, {1000, 1500}, 0, {1.28f, 1.28f, 0}, {1000, 1500}},
        {"Normal: larger than the parent both ways keeps its scale", T::Normal, {1200, 2000}, 0, unscaled, {1200, 2000}},
        {"Normal: only the width is short", T::Normal, {540, 3000}, 0, {2, 2, 0}, {540, 3000}},
        // room to the top: 1920 + 460 = 2380
        {"Normal: a lower background needs more height", T::Normal, {1200, 1000}, -460, {2.38f, 2.38f, 0}, {1200, 1000}},
        // room 960: height factor 1.6 beats width factor 1.08
        {"Half: the upper half decides", T::Half, {1000, 600}, 0, unscaled, {1600, 960}},
        // width factor 1.2 beats height factor 960 / 900
        {"Half: the width decides", T::Half, {900, 900}, 0, unscaled, {1080, 1080}},
        {"Half: large enough", T::Half, {1200, 1000}, 0, unscaled, {1200, 1000}},
        // room 960 - 400 = 560
        {"Half: above a raised position", T::Half, {1200, 400}, 400, unscaled, {1680, 560}},
        {"OnlyWeight: the width factor", T::OnlyWeight, {540, 100}, 0, {2, 2, 0}, {540, 100}},
        {"OnlyWeight: as wide as the parent", T::OnlyWeight, {1080, 100}, 0, unscaled, {1080, 100}},
        {"no width: nothing to scale", T::Normal, {0, 500}, 0, unscaled, {0, 500}},
        {"Normal: no height: nothing to scale", T::Normal, {500, 0}, 0, unscaled, {500, 0}},
        {"Half: no height: nothing to resize", T::Half, {500, 0}, 0, unscaled, {500, 0}},
        {"OnlyWeight: the height plays no part", T::OnlyWeight, {540, 0}, 0, {2, 2, 0}, {540, 0}},
        {"OnlyWeight: no width: nothing to scale", T::OnlyWeight, {0, 100}, 0, unscaled, {0, 100}},
        {"an unknown type does nothing", static_cast<T>(7), {100, 100}, 0, unscaled, {100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bg = MakeBg(c.type, c.size, c.y);
        EXPECT_EQ(bg->localScale(), unscaled); // not before its first frame
        Frames(1);
        EXPECT_FLOAT_EQ(bg->localScale().x, c.scale.x);
        EXPECT_FLOAT_EQ(bg->localScale().y, c.scale.y);
        EXPECT_FLOAT_EQ(bg->localScale().z, c.scale.z);
        EXPECT_FLOAT_EQ(bg->sizeDelta().x, c.sizeAfter.x);
        EXPECT_FLOAT_EQ(bg->sizeDelta().y, c.sizeAfter.y);
        // Destroying the canvas takes its background along, so the next case starts with a canvas
        // of its own.
        engine::Object::Destroy(bg->parent()->gameObject());
        Frames(1);
    }
}

TEST_F(BgAdapterTest, NeverAdaptsAgain) {
    auto bg = MakeBg(BgAdapter::Type::OnlyWeight, {540, 100}, 0);
    Frames(1);
    ASSERT_EQ(bg->localScale(), Vector3(2, 2, 0));
    // At this width the factor would be 2160 / 540 = 4, so a second adaptation could not go
    // unnoticed.
    Screen::SetResolution(2160, 1920);
    Frames(3);
    // Proves that the parent did grow; otherwise an unchanged scale would say nothing.
    EXPECT_EQ(bg->parent()->gameObject()->GetComponent<engine::RectTransform>()->rect().width, 2160);
    EXPECT_EQ(bg->localScale(), Vector3(2, 2, 0));
}

} // namespace
