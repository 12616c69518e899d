/*
 * Checks how PreferredSizeFitter gives a text box its preferred size and carries the change to the
 * fitters above it. Fits are started from one fitter, from a plain rectangle or on objects built
 * from a template, and the sizes are read straight after the call because no frame is needed.
 * SetUp leaves everything unfitted, with the box 30 high and the frame 100, so those two numbers
 * in an expectation mean that nothing was fitted.
 */
#include "FrameworkUiFixture.h"

#include "engine/assets/ObjectTemplate.h"
#include "engine/core/Errors.h"
#include "engine/assets/ObjectTemplates.h"
#include "engine/ui/FontMetric.h"
#include "engine/ui/Text.h"
#include "engine/ui/layout/HorizontalOrVerticalLayoutGroup.h"
#include "framework/ui/BgAdapter.h"
#include "framework/ui/PreferredSizeFitter.h"
#include "framework/ui/UISafeAreaSetter.h"

namespace {

using engine::Vector2;
// Height of one line at the font size used here. Taken from the metric, so that the expected
// heights are whole multiples of it: two lines of text are 2 * kLine.
const float kLine = engine::FontMetric::LineHeight(20);
using vela::PreferredSizeFitter;

// Canvas (no fitter) > Frame (fitter, vertical layout with 10 above and below
// its children) > Box (fitter, 20-point wrapped text, 200 wide). At 20 points
// a line holds three of the four-letter words below.
class PreferredSizeFitterTest : public vela::test::FrameworkUiFixture {
protected:
    void SetUp() override {
        FrameworkUiFixture::SetUp();
        canvas = RectOf(MakeCanvas());
        frame = MakeRect("Frame", canvas, {0, 0}, {400, 100});
        auto group = frame->gameObject()->AddComponent<engine::VerticalLayoutGroup>();
        // The last two values are the 10 above and 10 below, which make the + 20 in the expected
        // frame heights.
        group->SetPadding({0, 0, 10, 10});
        // With control and expansion off on both axes, the group leaves the box's size to the
        // box's own fitter. It still adds up its children's heights for the frame's preferred
        // height.
        group->SetChildControlWidth(false);
        group->SetChildControlHeight(false);
        group->SetChildForceExpandWidth(false);
        group->SetChildForceExpandHeight(false);
        frameFitter = frame->gameObject()->AddComponent<PreferredSizeFitter>();
        box = MakeRect("Box", frame, {0, 0}, {200, 30});
        text = box->gameObject()->AddComponent<engine::Text>();
        text->SetFontSize(20);
        text->SetText("aaaa bbbb cccc dddd eeee"); // two lines at 200
        boxFitter = box->gameObject()->AddComponent<PreferredSizeFitter>();
        // Running a frame does not fit anything by itself: the box is still 30 high afterwards, as
        // the test with inactive fitters relies on.
        Frames(1);
    }

    std::shared_ptr<engine::RectTransform> canvas, frame, box;
    std::shared_ptr<engine::Text> text;
    std::shared_ptr<PreferredSizeFitter> frameFitter, boxFitter;
};

TEST_F(PreferredSizeFitterTest, FitsTheTextBoxThenTheFrameAndStopsAtTheCanvas) {
    // The canvas carries no fitter, so the walk up must end below it and leave this size exactly
    // as it was.
    const Vector2 canvasSize = canvas->rect().size();
    boxFitter->SetPreferredVertical();
    // Readable at once, without a frame.
    EXPECT_EQ(box->rect().size(), Vector2(200, 2 * kLine));
    // The one call on the box also fitted the frame: two lines plus 10 and 10 of padding. The
    // width stays 400 because only the vertical axis was asked for.
    EXPECT_EQ(frame->rect().size(), Vector2(400, 2 * kLine + 20));
    EXPECT_EQ(canvas->rect().size(), canvasSize);

    // Nine words at three to a line. Fitting a second time shows that the size follows the text
    // again after an earlier fit.
    text->SetText("aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii"); // three lines
    boxFitter->SetPreferredVertical();
    EXPECT_EQ(box->rect().height, 3 * kLine);
    EXPECT_EQ(frame->rect().height, 3 * kLine + 20);
}

TEST_F(PreferredSizeFitterTest, HorizontalFitKeepsTheAnchorsAndTheOtherAxis) {
    // A label outside the frame's layout group, anchored to the canvas's left edge.
    auto label = MakeRect("Label", canvas, {0, 0}, {50, 30});
    // Equal minimum and maximum anchors make a point, so the label's width does not depend on the
    // canvas's width.
    label->SetAnchorMin({0, 0.5f});
    label->SetAnchorMax({0, 0.5f});
    auto labelText = label->gameObject()->AddComponent<engine::Text>();
    labelText->SetFontSize(20);
    labelText->SetText("eighteen character");
    label->gameObject()->AddComponent<PreferredSizeFitter>()->SetPreferredHorizontal();
    // The width becomes that of the text on a single line, while the height keeps the 30 it was
    // made with.
    EXPECT_EQ(label->rect().size(), Vector2(engine::FontMetric::TextWidth("eighteen character", 20), 30));
    EXPECT_EQ(label->anchorMin(), Vector2(0, 0.5f));
    EXPECT_EQ(label->anchorMax(), Vector2(0, 0.5f));
}

TEST_F(PreferredSizeFitterTest, ADisabledFitterAboveEndsTheWalkUp) {
    // The box has grown when the walk reaches the frame, but the disabled fitter is not applied,
    // so the frame keeps its 100.
    frameFitter->SetEnabled(false);
    boxFitter->SetPreferredVertical();
    EXPECT_EQ(box->rect().height, 2 * kLine);
    EXPECT_EQ(frame->rect().height, 100);
}

TEST_F(PreferredSizeFitterTest, FittingAFrameFitsTheFittersBelowItFirst) {
    // The order shows in the numbers: measured before the box was fitted, the frame would get 30 +
    // 20 = 50 instead of two lines plus 20.
    frameFitter->SetPreferredVertical();
    EXPECT_EQ(box->rect().height, 2 * kLine);
    EXPECT_EQ(frame->rect().height, 2 * kLine + 20);
}

TEST_F(PreferredSizeFitterTest, FromARectangleStartsAtTheShallowestFitterOfItsSubtree) {
    // A second text under the frame, below a child without a fitter: not on
    // the chain of fitter-carrying children, so never fitted.
    auto plain = MakeRect("Plain", frame, {0, 0}, {300, 40});
    auto deep = MakeRect("Deep", plain, {0, 0}, {100, 10});
    deep->gameObject()->AddComponent<engine::Text>()->SetText("some text");
    deep->gameObject()->AddComponent<PreferredSizeFitter>();
    auto empty = MakeRect("Empty", canvas, {0, 0}, {10, 10});
    struct Case {
        const char* name;
        std::shared_ptr<engine::RectTransform> from;
        float boxHeight, frameHeight; // the frame: 10 + box + plain 40 + 10
    } cases[] = {
        {"a rectangle without fitters in its subtree: nothing", empty, 30, 100},
        {"the canvas: starts at the frame", canvas, 2 * kLine, 2 * kLine + 60},
        {"the box itself: the box, then the frame", box, 2 * kLine, 2 * kLine + 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the unfitted sizes again. Otherwise the last one would find the
        // heights left by the case before it and pass without fitting.
        box->SetSizeDelta({200, 30});
        frame->SetSizeDelta({400, 100});
        PreferredSizeFitter::SetPreferredVertical(c.from);
        EXPECT_EQ(box->rect().height, c.boxHeight);
        EXPECT_EQ(frame->rect().height, c.frameHeight);
        // Keeps the height of 10 it was made with in all three cases, although it has a fitter of
        // its own, because its parent has none.
        EXPECT_EQ(deep->rect().height, 10);
    }
    // A null rectangle is an error, unlike a rectangle without fitters, which is quietly left
    // alone.
    EXPECT_THROW(PreferredSizeFitter::SetPreferredVertical(nullptr), engine::ArgumentNullException);
}

TEST_F(PreferredSizeFitterTest, InactiveFittersAreNotStartingPoints) {
    // Deactivating the frame takes the box below it out of the active hierarchy as well, so the
    // search from the canvas finds no fitter to start at.
    frame->gameObject()->SetActive(false);
    PreferredSizeFitter::SetPreferredVertical(canvas);
    EXPECT_EQ(box->sizeDelta().y, 30);
    EXPECT_EQ(frame->sizeDelta().y, 100);
}

// The framework's UI components in an object template, as the shell's
// panels hold them; a clone keeps the saved background type.
TEST_F(PreferredSizeFitterTest, TemplatesHoldTheFrameworkComponents) {
    // The adType of 2 must load as OnlyWeight. The message holds five words at 20 points in a
    // width of 200, which is two lines, and starts 10 high so that the fit is visible.
    const char* json = R"({"root": {"name": "Panel", "components": [
        {"type": "RectTransform"}, {"type": "UISafeAreaSetter"}],
      "children": [
        {"name": "Bg", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [540, 100]}},
                                      {"type": "BgAdapter", "fields": {"adType": 2}}]},
        {"name": "Message", "components": [
            {"type": "RectTransform", "fields": {"sizeDelta": [200, 10]}},
            {"type": "Text", "fields": {"text": "aaaa bbbb cccc dddd eeee", "fontSize": 20}},
            {"type": "PreferredSizeFitter"}, {"type": "PointerEventListener"}, {"type": "DragEventListener"}]}]}})";
    auto panel = engine::Instantiate(engine::ObjectTemplate::FromJson("Panel", json), canvas);
    auto bg = panel->transform()->Find("Bg")->gameObject()->GetComponent<vela::BgAdapter>();
    ASSERT_TRUE(bg);
    EXPECT_EQ(bg->adType, vela::BgAdapter::Type::OnlyWeight);
    EXPECT_TRUE(panel->GetComponent<vela::UISafeAreaSetter>());
    auto message = std::dynamic_pointer_cast<engine::RectTransform>(panel->transform()->Find("Message"));
    // The panel above the message has no fitter, so this fits the message alone.
    PreferredSizeFitter::SetPreferredVertical(message);
    EXPECT_EQ(message->rect().height, 2 * kLine);

    auto copy = engine::Instantiate(panel);
    EXPECT_EQ(copy->transform()->Find("Bg")->gameObject()->GetComponent<vela::BgAdapter>()->adType,
              vela::BgAdapter::Type::OnlyWeight);
    Frames(1);
    // The adapter was not initialised, so the safe-area setter lets the panel fill the 1080-wide
    // canvas; 1080 / 540 gives the scale of 2. The background is scaled in its first frame, hence
    // the frame just before.
    EXPECT_EQ(panel->transform()->Find("Bg")->localScale(), engine::Vector3(2, 2, 0));
}

} // namespace
