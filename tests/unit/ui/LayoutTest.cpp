/*
 * Checks text measuring and wrapping first, then the sizes and positions that layout groups give
 * their children, and finally the order of a whole canvas update. The metric tests call the font
 * code directly, while the layout tests build a small scene, change a property, run a frame or an
 * immediate rebuild, and read the rects back. Expected sizes are mostly computed with the same
 * font metric the text uses, so the layout arithmetic is under test and not the font's own
 * numbers. Sizes assigned by layout follow a change only after a rebuild, whereas preferred sizes
 * can be queried at once.
 */
#include "UiTestScene.h"
#include "UpdateRecorder.h"

#include "engine/core/Debug.h"
#include "engine/ui/CanvasUpdateRegistry.h"
#include "engine/ui/FontLibrary.h"
#include "engine/ui/FontMetric.h"
#include "engine/ui/Text.h"
#include "engine/ui/layout/ContentSizeFitter.h"
#include "engine/ui/layout/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/layout/LayoutElement.h"
#include "engine/ui/layout/LayoutRebuilder.h"
#include "engine/ui/layout/LayoutUtility.h"

namespace {

using engine::LayoutUtility;
using engine::Text;
using engine::Vector2;

TEST(FontMetricTest, WrapsGreedilyAtSpacesAndBreaksLongWords) {
    // Widths are measured with the metric itself: the rules under test are where lines break.
    auto W = [](const char* text) { return engine::FontMetric::TextWidth(text, 20); };
    struct Case {
        const char* text;
        // A line exactly this wide still fits, and 0.1 less makes it break. At 0 each line still
        // takes one character, so wrapping always moves forward.
        float width;
        // The space at a break belongs to neither line, but spaces inside an unbroken line are
        // kept. In the digits case the leftover "12" shares its line with "34", since four digits
        // and a space are narrower than five digits.
        std::vector<std::string> lines;
    } cases[] = {
        {"the quick brown fox jumps over the lazy dog", W("the quick brown fox jumps"), {"the quick brown fox jumps", "over the lazy dog"}},
        {"11 22 33 44 55", W("11 22"), {"11 22", "33 44", "55"}},
        {"exactly ten", W("exactly ten"), {"exactly ten"}},
        {"exactly ten", W("exactly ten") - 0.1f, {"exactly", "ten"}},
        // Digits share one advance, wider than a space: a long number is cut into equal pieces.
        {"123456789012 34", W("12345"), {"12345", "67890", "12 34"}},
        {"one\ntwo three", 1000, {"one", "two three"}},
        {"a\n\nb", 1000, {"a", "", "b"}},
        {"", 100, {}},
        {"h\xc3\xa9llo w\xc3\xb6rld", W("h\xc3\xa9llo w\xc3\xb6rld") - 0.1f, {"h\xc3\xa9llo", "w\xc3\xb6rld"}},
        // CJK text has no spaces: it breaks between characters.
        {"\xe4\xbd\xa0\xe5\xa5\xbd\xe4\xb8\x96\xe7\x95\x8c", W("\xe4\xbd\xa0\xe5\xa5\xbd"),
         {"\xe4\xbd\xa0\xe5\xa5\xbd", "\xe4\xb8\x96\xe7\x95\x8c"}},
        {"wide", 0, {"w", "i", "d", "e"}},
        {"  two  spaces", 1000, {"  two  spaces"}},
        {"a\xff\xc3z", 0, {"a", "\xff", "\xc3", "z"}},
    };
    // Laid out once as a value and once over the lines of the case before
    // (more or fewer of them), which is how a graphic lays out again.
    std::vector<std::string> reused{"left over", "from before"};
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(engine::FontMetric::Layout(c.text, 20, c.width), c.lines);
        // The vector still holds the previous case's lines, so stale ones must go: the empty text
        // follows a case that left three lines and has to end with none.
        engine::FontMetric::Layout(c.text, 20, c.width, reused);
        EXPECT_EQ(reused, c.lines);
    }
    // Recognised tags are removed and their content stays. A lone "<" that opens no tag is
    // ordinary text, and so is the unknown tag on the next line.
    EXPECT_EQ(engine::FontMetric::StripRichTextTags("<b>bold</b> <color=#ff0000>red</color> a<b"), "bold red a<b");
    EXPECT_EQ(engine::FontMetric::StripRichTextTags("<notatag>x</notatag>"), "<notatag>x</notatag>");
}

TEST(FontMetricTest, LayingOutAgainReusesTheLinesStorage) {
    std::vector<std::string> lines;
    // The text must exceed the string's internal buffer. A short string keeps its characters
    // inside the object, and an unchanged address would then say nothing about heap reuse.
    const std::string first = "a first line long enough to live on the heap";
    engine::FontMetric::Layout(first, 20, std::nullopt, lines);
    ASSERT_EQ(lines, std::vector<std::string>{first});
    const char* storage = lines[0].data();
    // At 39 characters against 44 this fits the existing capacity, so the address can only change
    // if the string or the vector's element is replaced instead of assigned to.
    engine::FontMetric::Layout("a second line, also long but not longer", 20, std::nullopt, lines);
    EXPECT_EQ(lines, std::vector<std::string>{"a second line, also long but not longer"});
    EXPECT_EQ(lines[0].data(), storage);
}

TEST(FontMetricTest, MeasuresWithTheFontsGlyphs) {
    using engine::FontMetric::CharacterAdvance;
    auto& fonts = engine::FontLibrary::Instance();
    // The checks below depend on real font files, so the test stops here when they are missing.
    ASSERT_TRUE(fonts.available()) << "scripts/deps.sh installs fonts-dejavu-core and fonts-wqy-microhei";
    EXPECT_GT(CharacterAdvance(U'W', 20), CharacterAdvance(U'i', 20)) << "a proportional font";
    EXPECT_FLOAT_EQ(CharacterAdvance(U'W', 40), 2 * CharacterAdvance(U'W', 20)) << "unhinted: sizes scale exactly";
    // The width of a text is the plain sum of its advances, with no adjustment between
    // neighbouring letters.
    EXPECT_FLOAT_EQ(engine::FontMetric::TextWidth("Wi", 20), CharacterAdvance(U'W', 20) + CharacterAdvance(U'i', 20));
    auto cjk = fonts.GlyphFor(U'\u4f60');
    EXPECT_EQ(cjk.face, 1) << "a character DejaVu lacks comes from the CJK font";
    EXPECT_NE(cjk.index, 0u);
    // 20 * 2384 / 2048 = 23.28.
    EXPECT_NEAR(engine::FontMetric::LineHeight(20), 23.28f, 0.01f) << "DejaVu Sans: 2384 of 2048 units";
    EXPECT_FLOAT_EQ(engine::FontMetric::LineHeight(20, 1.5f), 1.5f * engine::FontMetric::LineHeight(20));
    EXPECT_EQ(engine::FontMetric::Decode("a\xff\xc3"), (std::u32string{U'a', 0xFFFD, 0xFFFD})) << "bytes that are not UTF-8";
}

// Shared scene: a group stacking a title, a wrapping body and a fixed spacer, whose height is set
// by a fitter from what the children prefer.
class LayoutTest : public uitest::UiScene {
protected:
    void SetUp() override {
        UiScene::SetUp();
        auto canvas = MakeCanvas("Canvas");
        group = MakeRect("Group", canvas->transform(), {0, 0}, {300, 10});
        // With the pivot at the top centre, local y = 0 is the group's top edge and x = 0 its
        // middle. The group grows downwards, and child positions can be checked without knowing
        // its height.
        group->SetPivot({0.5f, 1});
        vertical = group->gameObject()->AddComponent<engine::VerticalLayoutGroup>();
        // The order is left, right, top, bottom: 20 is lost from the width and 50 from the height.
        vertical->SetPadding({10, 10, 20, 30});
        vertical->SetSpacing(5);
        vertical->SetChildForceExpandHeight(false);
        fitter = group->gameObject()->AddComponent<engine::ContentSizeFitter>();
        fitter->SetVerticalFit(engine::ContentSizeFitter::FitMode::PreferredSize);
        title = AddText("Title", "Hello");
        body = AddText("Body", "the quick brown fox jumps over the lazy dog");
        auto spacer = MakeRect("Spacer", group, {0, 0}, {10, 10});
        // The spacer has no text to measure, so its height comes from this element alone.
        spacer->gameObject()->AddComponent<engine::LayoutElement>()->SetPreferredHeight(40);
    }
    std::shared_ptr<Text> AddText(const std::string& name, const std::string& text) {
        auto t = MakeRect(name, group, {0, 0}, {10, 10})->gameObject()->AddComponent<Text>();
        // Has to match the size kLine is computed for, or the expected heights no longer hold.
        t->SetFontSize(20);
        t->SetText(text);
        return t;
    }

    std::shared_ptr<engine::RectTransform> group;
    std::shared_ptr<engine::VerticalLayoutGroup> vertical;
    std::shared_ptr<engine::ContentSizeFitter> fitter;
    std::shared_ptr<Text> title, body;
};

// Title: 1 line. Body: wrapped at the group's inner width (width - 20).
// Spacer: 40. Group: padding 20 + 30, spacing 5 twice.
const float kLine = engine::FontMetric::LineHeight(20);
// At width 300 the body gets 280 and wraps to two lines, so the group is 50 + 3 lines + two
// spacings of 5 + 40, about 169.8 high. Width has to be settled before height, because the line
// count depends on it.
TEST_F(LayoutTest, WrappedTextHeightInsideAVerticalGroup) {
    struct Case {
        float groupWidth;
        int bodyLines;
    } cases[] = {{300, 2}, {150, 4}, {1000, 1}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.groupWidth);
        // Changes the width only; the height passed back is the one already there, which the
        // fitter replaces during the frame.
        group->SetSizeDelta({c.groupWidth, group->sizeDelta().y});
        Frames(1);
        const float bodyHeight = kLine * static_cast<float>(c.bodyLines);
        EXPECT_FLOAT_EQ(body->rectTransform()->rect().width, c.groupWidth - 20);
        EXPECT_FLOAT_EQ(body->preferredHeight(), bodyHeight);
        EXPECT_FLOAT_EQ(body->rectTransform()->rect().height, bodyHeight);
        const float total = 50 + kLine + 5 + bodyHeight + 5 + 40;
        EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredHeight(*group), total);
        EXPECT_FLOAT_EQ(group->rect().height, total) << "the fitter sizes the group";
        // The body's top edge sits below the top padding, the title and the spacing.
        auto bodyRect = body->rectTransform();
        // Position plus yMax is the body's top edge in the group's space, whatever the body's own
        // pivot. The next check does the same for the left edge: -150 + 10 = -140 at width 300.
        EXPECT_FLOAT_EQ(bodyRect->localPosition().y + bodyRect->rect().yMax(), -(20 + kLine + 5));
        EXPECT_FLOAT_EQ(bodyRect->localPosition().x + bodyRect->rect().xMin(), -c.groupWidth / 2 + 10);
        EXPECT_EQ(body->renderedLines().size(), static_cast<size_t>(c.bodyLines)) << "the graphic pass laid out the lines";
    }
}

TEST_F(LayoutTest, ImmediateRebuildGivesSizesWithoutAFrame) {
    // Settles the scene with a two-line body first, so there is an old height for the change to be
    // compared with.
    Frames(1);
    body->SetText("short");
    EXPECT_FLOAT_EQ(group->rect().height, 50 + kLine + 5 + 2 * kLine + 5 + 40) << "nothing changes before a rebuild";
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(group);
    EXPECT_FLOAT_EQ(group->rect().height, 50 + kLine + 5 + kLine + 5 + 40);
}

// Both ways of leaving the layout are used: the spacer opts out while active, and the title is
// inactive. Only the body remains, so no spacing is counted either.
TEST_F(LayoutTest, IgnoredAndInactiveChildrenTakeNoRoom) {
    auto spacer = group->Find("Spacer")->gameObject();
    spacer->GetComponent<engine::LayoutElement>()->SetIgnoreLayout(true);
    title->gameObject()->SetActive(false);
    Frames(1);
    EXPECT_FLOAT_EQ(group->rect().height, 50 + 2 * kLine);
}

// No frame is run, because these queries read the components directly. The layout element wins
// over the text for the preferred width, its minimum then acts as a floor, and disabling it
// withdraws both values.
TEST_F(LayoutTest, PreferredSizesComeFromTheHighestPriorityElement) {
    auto rt = title->rectTransform();
    const float hello = engine::FontMetric::TextWidth("Hello", 20);
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredWidth(*rt), hello);
    auto element = rt->gameObject()->AddComponent<engine::LayoutElement>();
    element->SetPreferredWidth(30);
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredWidth(*rt), 30) << "the layout element overrides the text";
    element->SetMinWidth(hello + 20);
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredWidth(*rt), hello + 20) << "never below the minimum";
    element->SetEnabled(false);
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredWidth(*rt), hello);
}

TEST_F(LayoutTest, CanvasUpdateRunsLayoutThenGraphicPhasesShallowestFirst) {
    // Lets the fixture's own pending rebuilds finish before the recorders are registered.
    Frames(1);
    std::vector<std::string> journal;
    auto deep = MakeRect("Deep", group, {0, 0}, {1, 1})->gameObject()->AddComponent<uitest::UpdateRecorder>();
    auto top = engine::GameObject::Create("Top")->AddComponent<uitest::UpdateRecorder>();
    auto gone = engine::GameObject::Create("Gone")->AddComponent<uitest::UpdateRecorder>();
    for (auto& r : {deep, top, gone}) r->journal = &journal;
    using R = engine::CanvasUpdateRegistry;
    EXPECT_TRUE(R::TryRegisterCanvasElementForLayoutRebuild(deep));
    EXPECT_FALSE(R::TryRegisterCanvasElementForLayoutRebuild(deep)) << "once per update";
    R::TryRegisterCanvasElementForLayoutRebuild(top);
    R::TryRegisterCanvasElementForGraphicRebuild(top);
    R::TryRegisterCanvasElementForLayoutRebuild(gone);
    // Gone is destroyed while still queued. The local pointer keeps the component in memory, so
    // the registry has to ask the element whether it is destroyed; the journal must hold no line
    // from it.
    engine::Object::Destroy(gone->gameObject());

    engine::LogCapture log;
    bool refused = true, joined = false;
    top->during = [&](engine::CanvasUpdate u) {
        // The registration stands left of the "or" so that it is always attempted, and an earlier
        // success is kept.
        if (u == engine::CanvasUpdate::Layout) joined = R::TryRegisterCanvasElementForLayoutRebuild(gone) || joined;
        // Deep was never queued for graphics, so a refusal here is due to the running graphic pass
        // and not to a duplicate.
        if (u == engine::CanvasUpdate::PreRender) refused = !R::TryRegisterCanvasElementForGraphicRebuild(deep);
    };
    engine::Canvas::ForceUpdateCanvases();
    // Deep was registered first, yet Top precedes it in each layout step because it is nearer the
    // root. Only Top asked for a graphic rebuild, so steps 3 and 4 are its alone.
    EXPECT_EQ(journal, (std::vector<std::string>{"Top:0", "Deep:0", "Top:1", "Deep:1", "Top:2", "Deep:2",
                                                 "Top:layout done", "Deep:layout done", "Top:3", "Top:4",
                                                 "Top:graphics done"}));
    EXPECT_TRUE(refused);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "graphic rebuild"));
    EXPECT_TRUE(joined) << "a layout registration during the layout pass is taken (and skipped once destroyed)";
    EXPECT_FALSE(R::IsQueuedForLayout(deep.get()));
}

} // namespace

namespace {

class HorizontalLayoutTest : public uitest::UiScene {};

// A 400-wide row with padding 10 on both sides and spacing 10; children A and
// B prefer 100 and 50, B is flexible (1).
TEST_F(HorizontalLayoutTest, SurplusGoesToFlexibleChildrenOrToTheAlignment) {
    auto canvas = MakeCanvas("Canvas");
    auto row = MakeRect("Row", canvas->transform(), {0, 0}, {400, 60});
    auto group = row->gameObject()->AddComponent<engine::HorizontalLayoutGroup>();
    group->SetPadding({10, 10, 5, 5});
    group->SetSpacing(10);
    // With expansion off, a child of flexible width 0 keeps its preferred width, which leaves the
    // surplus to the alignment.
    group->SetChildForceExpandWidth(false);
    group->SetChildForceExpandHeight(false);
    auto a = MakeRect("A", row, {0, 0}, {1, 1});
    auto ea = a->gameObject()->AddComponent<engine::LayoutElement>();
    ea->SetPreferredWidth(100);
    ea->SetPreferredHeight(20);
    auto b = MakeRect("B", row, {0, 0}, {1, 1});
    auto eb = b->gameObject()->AddComponent<engine::LayoutElement>();
    // B states no preferred height, so the row's preferred height rests on A's 20.
    eb->SetPreferredWidth(50);
    eb->SetFlexibleWidth(1);
    auto left = [](const std::shared_ptr<engine::RectTransform>& r) { return r->localPosition().x + r->rect().xMin(); };

    // Edges are in the row's local space. With a flexible B, A covers -190 to -90, B starts 10
    // further at -80 and is 50 + 220 = 270 wide. Otherwise the block is 100 + 10 + 50 = 160 wide:
    // centred it starts at -80, and right-aligned at 190 - 160 = 30.
    struct Case {
        const char* name;
        float bFlexible;
        engine::TextAnchor alignment;
        float aLeft, aWidth, bLeft, bWidth;
    } cases[] = {
        // Row spans -200..200 locally; 400 - 20 padding - 10 spacing - 150 preferred = 220 surplus.
        {"the flexible child takes the surplus", 1, engine::TextAnchor::UpperLeft, -190, 100, -80, 270},
        {"no flexible child: the block is aligned left", 0, engine::TextAnchor::UpperLeft, -190, 100, -80, 50},
        {"... or centred", 0, engine::TextAnchor::MiddleCenter, -80, 100, 30, 50},
        {"... or right", 0, engine::TextAnchor::UpperRight, 30, 100, 140, 50},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one row, so both varying properties are set each time and nothing
        // carries over from the case before.
        eb->SetFlexibleWidth(c.bFlexible);
        group->SetChildAlignment(c.alignment);
        Frames(1);
        EXPECT_FLOAT_EQ(left(a), c.aLeft);
        EXPECT_FLOAT_EQ(a->rect().width, c.aWidth);
        EXPECT_FLOAT_EQ(left(b), c.bLeft);
        EXPECT_FLOAT_EQ(b->rect().width, c.bWidth);
    }
    EXPECT_FLOAT_EQ(a->rect().height, 20);
    // The preferred width adds up padding, children and spacing to 180 and does not depend on the
    // row's actual 400. Across the row, only the tallest child counts: 10 + 20.
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredWidth(*row), 20 + 100 + 10 + 50);
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredHeight(*row), 10 + 20);
}

} // namespace
