// The renderer, checked at pixels rather than against whole images (which
// would change with the font files): colours where the graphics are, the
// draw order, alpha, fills, sprites with tints and borders, texts drawn inside
// the rectangle their layout gives them, and masks; drawing again only what
// changed gives the same pixels as drawing the whole frame.
#include "../ui/UiTestScene.h"

#include "engine/assets/Sprite.h"
#include "engine/assets/Texture2D.h"
#include "engine/render/UIRenderer.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/FontMetric.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/Text.h"

#include <array>
#include <cstdlib>
#include <functional>

namespace {

using engine::Color;
using Rgba = std::array<uint8_t, 4>;

// Within a step of rounding and filtering.
void ExpectColour(const engine::UIPicture& p, int x, int y, Rgba want, int tolerance = 2) {
    // Compares the four channels one by one, alpha included. The bytes are turned into int so that
    // the difference can be negative and the message prints numbers, not characters.
    Rgba got = p.Pixel(x, y);
    for (int i = 0; i < 4; ++i)
        EXPECT_LE(std::abs(int(got[i]) - int(want[i])), tolerance)
            << "pixel " << x << "," << y << " is " << int(got[0]) << "," << int(got[1]) << "," << int(got[2]) << "," << int(got[3]);
}

// Looks at the red channel alone, which is enough for light text on a dark ground; faint edge
// pixels at 100 or below do not count.
bool Lit(const engine::UIPicture& p, int x, int y) { return p.Pixel(x, y)[0] > 100; }

// A texture made of coloured pixels, as a bundle would hold it (PNG).
std::shared_ptr<engine::Texture2D> TextureOf(int w, int h, const std::vector<Rgba>& rowsTopFirst) {
    // `rowsTopFirst` needs w * h entries, row by row from the top. The pixels pass through the PNG
    // encoder, so drawing such a texture exercises the decoder as well.
    engine::UIPicture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.SetPixel(x, y, rowsTopFirst[static_cast<size_t>(y * w + x)]);
    return engine::Texture2D::FromPng("tex", p.EncodePng());
}

// Builds a small scene on a canvas of 1080 x 1920, draws it into memory and probes single pixels.
// Tests place images by their rectangle on the screenshot, counted from the top-left, and Box
// turns that into the engine's coordinates. Render brings the layouts up to date and draws a whole
// frame, which is what most tests need. The renderer also keeps a frame between calls of Redraw;
// the redraw test uses the two together and compares their results.
class UIRendererTest : public uitest::UiScene {
protected:
    void SetUp() override {
        UiScene::SetUp();
        canvas = MakeCanvas("Canvas");
        Frames(1);
    }
    // Layouts are updated first, so a change made just before the call is in the picture without
    // running a frame.
    engine::UIPicture Render() {
        engine::Canvas::ForceUpdateCanvases();
        return renderer.Render();
    }
    // An image by its screenshot rectangle (top-left origin).
    std::shared_ptr<engine::Image> Box(const std::string& name, int x, int y, int w, int h, Color c,
                                       const std::shared_ptr<engine::Transform>& parent = nullptr) {
        auto p = parent ? parent : canvas->transform();
        // Turns a top-left rectangle into the offset of its centre from the parent's centre, with
        // y upwards. A box at 100, 200 of 300 x 100 gets (100 + 150 - 540, 960 - 200 - 50) =
        // (-290, 710). The 540 and 960 are half the canvas, so under a smaller parent the numbers
        // no longer are screenshot places: the box shifts with the parent's centre.
        auto img = MakeImage(name, p, {x + w / 2.0f - 540, 960 - y - h / 2.0f}, {float(w), float(h)});
        img->SetColor(c);
        return img;
    }

    std::shared_ptr<engine::Canvas> canvas;
    engine::UIRenderer renderer;
};

// The box covers x 100 to 399 and y 200 to 299. The probes lie just inside two opposite corners
// and just outside the left and lower edges, so a shift or a wrong size by a few pixels fails.
TEST_F(UIRendererTest, ColoursWhereTheImagesAreAndBlackElsewhere) {
    Box("Red", 100, 200, 300, 100, {1, 0, 0, 1});
    auto p = Render();
    EXPECT_EQ(p.width(), 1080);
    EXPECT_EQ(p.height(), 1920);
    ExpectColour(p, 101, 201, {255, 0, 0, 255});
    ExpectColour(p, 398, 298, {255, 0, 0, 255});
    ExpectColour(p, 99, 250, {0, 0, 0, 255});
    ExpectColour(p, 250, 301, {0, 0, 0, 255});
}

TEST_F(UIRendererTest, LaterObjectsAndHigherSortingOrdersDrawOnTop) {
    Box("Under", 0, 0, 200, 200, {1, 0, 0, 1});
    Box("Over", 100, 0, 200, 200, {0, 1, 0, 1});
    // The canvas with the higher order is created first, so drawing canvases in the order of their
    // creation would put yellow over blue at (50, 550).
    auto top = MakeCanvas("Top", 5);
    auto lowCanvas = MakeCanvas("Low", -5);
    Frames(1);
    Box("TopBox", 0, 500, 100, 100, {0, 0, 1, 1}, top->transform());
    Box("LowBox", 0, 500, 200, 100, {1, 1, 0, 1}, lowCanvas->transform());
    auto p = Render();
    ExpectColour(p, 50, 50, {255, 0, 0, 255});
    ExpectColour(p, 150, 50, {0, 255, 0, 255}); // later in the hierarchy
    ExpectColour(p, 50, 550, {0, 0, 255, 255}); // sorting order 5 over -5
    ExpectColour(p, 150, 550, {255, 255, 0, 255});
}

TEST_F(UIRendererTest, CanvasGroupAlphaAndFilledImages) {
    auto half = Box("Half", 0, 0, 100, 100, {1, 1, 1, 1});
    // The group's alpha multiplies the image's own: white at 0.5 over black gives about 128.
    half->gameObject()->AddComponent<engine::CanvasGroup>()->SetAlpha(0.5f);
    auto bar = Box("Bar", 0, 200, 400, 50, {0, 1, 0, 1});
    bar->SetType(engine::Image::Type::Filled);
    bar->SetFillMethod(engine::Image::FillMethod::Horizontal);
    bar->SetFillAmount(0.25f);
    auto pie = Box("Pie", 500, 200, 200, 200, {0, 0, 1, 1});
    pie->SetType(engine::Image::Type::Filled);
    // The pie's centre is (600, 300). Of the three probes around it, the one to the upper right is
    // blue, and those to the upper left and lower right stay black.
    pie->SetFillAmount(0.25f); // Radial360 from the top, clockwise: the top-right quarter
    auto p = Render();
    EXPECT_NEAR(p.Pixel(50, 50)[0], 128, 2) << "half of white over black";
    ExpectColour(p, 90, 225, {0, 255, 0, 255});
    ExpectColour(p, 110, 225, {0, 0, 0, 255}); // a quarter of 400 is filled
    ExpectColour(p, 650, 250, {0, 0, 255, 255});
    ExpectColour(p, 550, 250, {0, 0, 0, 255});
    ExpectColour(p, 650, 350, {0, 0, 0, 255});
}

TEST_F(UIRendererTest, SpritesWithTintSlicesAndRawImageUvs) {
    const Rgba R{255, 0, 0, 255}, G{0, 255, 0, 255}, W{255, 255, 255, 255};
    // 3 x 3: a red frame around a white centre; the top-left texel green.
    auto texture = TextureOf(3, 3, {G, R, R, R, W, R, R, R, R});
    // One sprite is drawn in three ways. At 300 x 300 a texel covers 100 x 100 pixels, so (50, 50)
    // is the middle of the green texel and (150, 150) that of the white one. Sliced, the border of
    // one texel stays one pixel wide and the centre takes up the rest of the 600 x 300.
    auto sprite = std::make_shared<engine::Sprite>("frame", texture);
    sprite->SetBorder({1, 1, 1, 1});
    auto simple = Box("Simple", 0, 0, 300, 300, {1, 1, 1, 1});
    simple->SetSprite(sprite);
    auto tinted = Box("Tinted", 400, 0, 300, 300, {0, 0, 1, 1});
    tinted->SetSprite(sprite);
    auto sliced = Box("Sliced", 0, 400, 600, 300, {1, 1, 1, 1});
    sliced->SetSprite(sprite);
    sliced->SetType(engine::Image::Type::Sliced);
    // RawImage is not an Image, so Box cannot make it. The sums are the same: a square of 100 at
    // 800, 400 has its centre at 850, 450.
    auto raw = MakeRect("Raw", canvas->transform(), {800 + 50 - 540, 960 - 400 - 50}, {100, 100})
                   ->gameObject()->AddComponent<engine::RawImage>();
    raw->SetTexture(texture);
    // Texture coordinates count from the bottom-left, so the top row of three begins at 2/3.
    raw->SetUvRect({0, 2.0f / 3, 1.0f / 3, 1.0f / 3}); // the top-left texel
    auto p = Render();
    ExpectColour(p, 150, 150, W, 4);
    ExpectColour(p, 50, 50, G, 4);
    ExpectColour(p, 550, 150, {0, 0, 255, 255}, 4); // white times blue
    ExpectColour(p, 450, 250, {0, 0, 0, 255}, 4); // red times blue
    ExpectColour(p, 300, 550, W, 4); // the centre stretches
    ExpectColour(p, 300, 400, R, 4); // the border keeps its one pixel
    ExpectColour(p, 300, 401, W, 4);
    ExpectColour(p, 599, 550, R, 4);
    // The corner of the sliced image takes the corner texel, which is green and not red like the
    // rest of the frame.
    ExpectColour(p, 0, 400, G, 4);
    ExpectColour(p, 850, 450, G, 4);
}

TEST_F(UIRendererTest, TextDrawsInsideTheRectangleItsLayoutGives) {
    auto rt = MakeRect("Label", canvas->transform(), {0, 0}, {400, 200}); // 340..740 x 860..1060
    auto text = rt->gameObject()->AddComponent<engine::Text>();
    text->SetFontSize(40);
    text->SetColor({1, 1, 1, 1});
    text->SetText("Wide words wrap here");
    text->SetAlignment(engine::TextAnchor::UpperLeft);
    // The pixel checks below take the text for exactly two lines, so the test stops here if it
    // wraps otherwise.
    ASSERT_EQ(text->LayoutLines().size(), 2u);
    auto p = Render();
    const float firstWidth = engine::FontMetric::TextWidth(text->LayoutLines()[0], 40);
    const int lineHeight = static_cast<int>(engine::FontMetric::LineHeight(40));
    int lit = 0, right = 0, bottom = 0, outside = 0;
    // Scans 40 pixels beyond the rectangle at the sides and 60 above and below, so glyphs that
    // spill over are counted in `outside`.
    for (int y = 800; y < 1120; ++y)
        for (int x = 300; x < 780; ++x) {
            if (!Lit(p, x, y)) continue;
            const bool inside = x >= 340 && x < 740 && y >= 860 && y < 1060;
            if (!inside) ++outside;
            ++lit;
            // Limits the measure to the rows of the first line; the second may end elsewhere.
            if (y < 860 + lineHeight) right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    EXPECT_GT(lit, 500) << "the glyphs are drawn";
    EXPECT_EQ(outside, 0);
    EXPECT_NEAR(right, 340 + firstWidth, 6) << "the first line ends where the metric says";
    EXPECT_GT(bottom, 860 + lineHeight) << "a second line";
    // Together with the check before it, this puts the lowest lit pixel within the second line's
    // height.
    EXPECT_LT(bottom, 860 + 2 * lineHeight);

    text->SetAlignment(engine::TextAnchor::LowerRight);
    auto q = Render();
    EXPECT_FALSE(Lit(q, 350, 880)) << "nothing left at the top-left";
    int lowRight = 0;
    // Row 1040 lies 20 pixels above the lower edge and crosses the last line. `lowRight` ends as
    // the last lit x, which must be within 40 pixels of the right edge at 740.
    for (int x = 600; x < 740; ++x)
        if (Lit(q, x, 1040)) lowRight = x;
    EXPECT_GT(lowRight, 700) << "the last line sits at the bottom-right";
}

TEST_F(UIRendererTest, CjkTextIsDrawnWithTheCjkFont) {
    auto rt = MakeRect("Label", canvas->transform(), {0, 0}, {400, 100});
    auto text = rt->gameObject()->AddComponent<engine::Text>();
    text->SetFontSize(40);
    text->SetText("\xe4\xbd\xa0\xe5\xa5\xbd"); // two CJK characters
    text->SetAlignment(engine::TextAnchor::MiddleLeft);
    auto p = Render();
    int lit = 0;
    // Two characters at size 40 are taken as 80 pixels wide, starting at the rectangle's left
    // edge, 340. `Lit` adds 1 for a lit pixel.
    for (int y = 910; y < 1010; ++y)
        for (int x = 340; x < 340 + 80; ++x) lit += Lit(p, x, y);
    EXPECT_GT(lit, 300) << "glyphs, not missing-glyph boxes' outlines only";
}

TEST_F(UIRendererTest, NothingIsDrawnOutsideAMask) {
    struct Case {
        const char* name;
        bool rectMask;
    } cases[] = {{"RectMask2D", true}, {"Mask", false}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each kind of mask gets a fresh scene, because the masked boxes of the case before would
        // still be drawn.
        TearDown();
        SetUp();
        auto viewport = Box("Viewport", 200, 200, 200, 200, {0, 0, 1, 1});
        // Both kinds have to clip to the same rectangle. Mask uses the viewport's own image as its
        // shape, and that image is hidden here, so it has to clip without being seen.
        if (c.rectMask) viewport->gameObject()->AddComponent<engine::RectMask2D>();
        else viewport->gameObject()->AddComponent<engine::Mask>()->SetShowMaskGraphic(false);
        // Placed by the viewport's centre, (300, 300), this box reaches from -240 to 840 across
        // and from -660 to 1260 down, so it sticks out of the mask on all four sides.
        Box("Content", 0, 0, 1080, 1920, {1, 0, 0, 1}, viewport->transform());
        auto p = Render();
        ExpectColour(p, 300, 300, {255, 0, 0, 255});
        int outside = 0;
        // Samples every seventh pixel. The columns and rows nearest to the mask's edges at 200 and
        // 400 are 196 and 406, so content that spills over by more than a few pixels is found.
        for (int y = 0; y < 1920; y += 7)
            for (int x = 0; x < 1080; x += 7)
                if ((x < 200 || x >= 400 || y < 200 || y >= 400) && p.Pixel(x, y)[0] > 0) ++outside;
        EXPECT_EQ(outside, 0);
    }
}

TEST_F(UIRendererTest, WritesAPngOfTheScreensSize) {
    // The resolution changes after the canvas was made, so the picture has to follow the screen as
    // it is when it is drawn.
    engine::Screen::SetResolution(320, 480);
    Box("Red", 0, 0, 10, 10, {1, 0, 0, 1});
    auto png = Render().EncodePng();
    auto texture = engine::Texture2D::FromPng("shot", png);
    EXPECT_EQ(texture->width(), 320);
    EXPECT_EQ(texture->height(), 480);
}

TEST_F(UIRendererTest, AnUndecodableTextureDrawsAsItsColour) {
    engine::Bytes png = TextureOf(2, 2, {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}})->encodedBytes();
    png.resize(png.size() / 2); // the header survives, the pixels do not
    // Green here against red in the texture: a texture that decoded after all would show up as
    // another colour.
    auto img = Box("Broken", 0, 0, 100, 100, {0, 1, 0, 1});
    img->SetSprite(std::make_shared<engine::Sprite>("broken", engine::Texture2D::FromPng("broken", png)));
    auto p = Render();
    ExpectColour(p, 50, 50, {0, 255, 0, 255});
}

// Each change is drawn again by Redraw into the kept frame, which must then
// be exactly the whole frame drawn afresh; the rectangle drawn again covers
// the change and leaves alone what did not change.
TEST_F(UIRendererTest, RedrawingWhatChangedGivesTheWholeFramesPixels) {
    engine::Screen::SetResolution(1080, 1920);
    auto top = Box("Top", 100, 100, 200, 100, {1, 0, 0, 1});
    auto under = Box("Under", 500, 100, 300, 300, {0, 0, 1, 1});
    auto over = Box("Over", 600, 200, 100, 100, {0, 1, 0, 1});
    auto bar = Box("Bar", 100, 700, 400, 50, {1, 1, 0, 1});
    bar->SetType(engine::Image::Type::Filled);
    bar->SetFillAmount(0.5f);
    auto viewport = Box("Viewport", 100, 900, 400, 200, {0.2f, 0.2f, 0.2f, 1});
    viewport->gameObject()->AddComponent<engine::RectMask2D>();
    // Box places by the canvas's centre: this is 100, 900 inside the viewport centred at 300, 1000.
    auto row = Box("Row", 340, 860, 400, 80, {1, 0, 1, 1}, viewport->transform());
    // An opaque panel under the label: what changes on it is drawn from the panel up.
    Box("Panel", 0, 1200, 1080, 500, {0.1f, 0.1f, 0.3f, 1});
    // The label's centre is at 300, 1400 on the screenshot, so its box covers rows 1370 to 1430,
    // the rows the text case asks for.
    auto label = MakeRect("Label", canvas->transform(), {-240, 960 - 1400}, {400, 60})->gameObject()->AddComponent<engine::Text>();
    label->SetFontSize(40);
    label->SetColor({1, 1, 1, 1});
    label->SetText("Level 1");
    // Does not change in any case. Its rows start at 1800, and the drawn rectangle has to end
    // above them.
    auto bottom = Box("Bottom", 100, 1800, 100, 100, {1, 1, 1, 1});

    engine::Canvas::ForceUpdateCanvases();
    // Redraw returns the rectangle it drew again, which is empty when the kept frame was still
    // right.
    EXPECT_EQ(renderer.Redraw(), (engine::PixelRect{0, 0, 1080, 1920})) << "the first frame is drawn whole";
    EXPECT_TRUE(renderer.Redraw().empty()) << "nothing changed";

    struct Case {
        const char* name;
        std::function<void()> change;
        int changedFromY, changedToY; // rows that must be drawn again
    };
    // The cases run in order on one scene and build on each other. The move takes Top's centre to
    // y 260, so from then on it covers rows 210 to 310, which are the rows that destroying it must
    // clear. "Shown again" needs the hiding before it.
    const std::vector<Case> cases = {
        {"a colour", [&] { top->SetColor({0.5f, 0.5f, 0, 1}); }, 100, 200},
        {"a move", [&] { top->rectTransform()->SetAnchoredPosition({-300, 960 - 260}); }, 100, 300},
        {"under another image", [&] { under->SetColor({0, 1, 1, 1}); }, 100, 400},
        {"a fill", [&] { bar->SetFillAmount(0.8f); }, 700, 750},
        {"a row moved inside its mask", [&] {
             // The row starts at 900 to 980, at the top of the viewport. With y upwards, -80 moves
             // it down to 980 to 1060, so the old and new places together are rows 900 to 1060.
             auto rt = row->rectTransform();
             rt->SetAnchoredPosition(rt->anchoredPosition() + engine::Vector2{0, -80});
         },
         900, 1060},
        {"a text", [&] { label->SetText("Level 12"); }, 1370, 1430},
        {"hidden", [&] { over->gameObject()->SetActive(false); }, 200, 300},
        {"shown again", [&] { over->gameObject()->SetActive(true); }, 200, 300},
        {"destroyed", [&] { engine::Object::Destroy(top->gameObject()); }, 210, 310},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        // A frame is run before drawing so that changes which take effect during one, such as
        // Destroy, are complete; then the layouts are updated.
        Frames(1);
        engine::Canvas::ForceUpdateCanvases();
        const engine::PixelRect changed = renderer.Redraw();
        // These are bounds and not equalities: the rectangle may be larger than the change, as
        // long as it covers the old and the new place.
        EXPECT_LE(changed.y, c.changedFromY);
        EXPECT_GE(changed.y + changed.height, c.changedToY);
        EXPECT_LT(changed.y + changed.height, 1800) << "the bottom image did not change";
        // The comparison is exact, without the tolerance of ExpectColour. It stands inside
        // EXPECT_TRUE, so a failure does not print two whole images as bytes.
        EXPECT_TRUE(renderer.frame().EncodePng() == renderer.Render().EncodePng()) << "the kept frame differs from a whole one";
        // Also shows that the whole frame drawn by Render in between does not mark the kept one as
        // changed.
        EXPECT_TRUE(renderer.Redraw().empty()) << "drawn once";
    }
    // The kept frame has the old size and cannot be patched, so it has to be replaced by one of
    // 540 x 960.
    engine::Screen::SetResolution(540, 960);
    Frames(1);
    engine::Canvas::ForceUpdateCanvases();
    EXPECT_EQ(renderer.Redraw(), (engine::PixelRect{0, 0, 540, 960})) << "a new screen size draws everything";
    EXPECT_EQ(renderer.frame().width(), 540);
}

} // namespace
