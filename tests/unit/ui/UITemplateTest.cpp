/*
 * Instantiates a screen from a JSON template and checks its canvas scale, its layout and the
 * listeners saved with its button, then does the same for a clone and for a template that cannot
 * be resolved. The template refers to component types and listener methods by name, so the fixture
 * registers ClickCounter before anything is instantiated. Clicks go to a screen point worked out
 * from the expected layout, so a layout error makes the click tests fail as well.
 */
#include "UiTestScene.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/ObjectTemplates.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/FontMetric.h"
#include "engine/ui/FontMetric.h"
#include "engine/ui/Text.h"
#include "engine/ui/controls/Button.h"
#include "engine/ui/controls/PersistentMethods.h"
#include "engine/ui/layout/HorizontalOrVerticalLayoutGroup.h"

namespace {

using engine::GameObject;
using engine::Input;

// The template lists this as a component of the Ok button and as the target of its first saved
// listener, so the count shows which instance a click reached.
struct ClickCounter : engine::Behaviour {
    int clicks = 0;
    void Count() { ++clicks; }
};

// A screen for a 540 x 960 design on the 1080 x 1920 screen (scale 2): a
// stretched panel with a vertical layout (padding 10, spacing 4) holding a
// title text and an "Ok" button whose saved listeners count the click and
// hide the title.
const char* kScreenTemplate = R"({"root": {"name": "Screen", "components": [
    {"type": "RectTransform"},
    {"type": "Canvas", "fields": {"sortingOrder": 3}},
    {"type": "CanvasScaler", "fields": {"uiScaleMode": 1, "referenceResolution": [540, 960], "matchWidthOrHeight": 0}},
    {"type": "GraphicRaycaster"}],
  "children": [
    {"name": "Panel", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
        {"type": "VerticalLayoutGroup", "fields": {"padding": {"left": 10, "right": 10, "top": 10, "bottom": 10},
                                                   "spacing": 4, "childForceExpandHeight": false}}],
     "children": [
        {"name": "Title", "components": [
            {"type": "RectTransform"},
            {"type": "Text", "fields": {"text": "Update available", "fontSize": 20}}]},
        {"name": "Ok", "components": [
            {"type": "RectTransform"},
            {"type": "Image", "fields": {"color": [0.2, 0.6, 1, 1]}},
            {"type": "Button", "fields": {"onClick": [
                {"target": {"$ref": "Panel/Ok", "component": "ClickCounter"}, "method": "Count"},
                {"target": {"$ref": "Panel/Title"}, "method": "SetActive", "argument": false}]}},
            {"type": "ClickCounter"},
            {"type": "LayoutElement", "fields": {"preferredHeight": 100}}]}]}]}})";

class UITemplateTest : public uitest::UiScene {
protected:
    // The base set-up comes first because it prepares the engine, the screen and the event system.
    // Both registrations have to be done before Make, which resolves these two strings.
    void SetUp() override {
        UiScene::SetUp();
        engine::ComponentRegistry::Register<ClickCounter>("ClickCounter");
        engine::PersistentMethods::Register<ClickCounter>("Count", &ClickCounter::Count);
    }
    // Parses and instantiates anew on each call, so no two tests share an object tree.
    static std::shared_ptr<GameObject> Make() {
        return engine::Instantiate(engine::ObjectTemplate::FromJson("Screen", kScreenTemplate));
    }
};

// The Ok button: 10 + the title's line + 4 below the panel's top in design
// units, 100 high; the panel's top is 480 design units above the screen's centre.
const float kTitleHeight = engine::FontMetric::LineHeight(20);
// The panel is 1920 / 2 = 960 design units high, which puts its top 480 above the centre. The last
// 50 leads to the middle of the 100 high button, and the factor 2 turns design units into pixels.
// With a title line of 24, for example, y would be 960 + 2 * (480 - 10 - 24 - 4 - 50) = 1744.
const engine::Vector2 kOkOnScreen{540, 960 + 2 * (480 - 10 - kTitleHeight - 4 - 50)};

TEST_F(UITemplateTest, TemplateWithCanvasButtonAndTextIsLaidOutAndClicked) {
    auto screen = Make();
    // Scale and layout are read only after a frame has run, which gives the canvas and the layout
    // group their turn.
    Frames(1);
    auto canvas = screen->GetComponent<engine::Canvas>();
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->sortingOrder(), 3);
    // 1080 / 540 = 2; the height would give the same, 1920 / 960.
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2);
    auto title = screen->transform()->Find("Panel/Title")->gameObject();
    auto ok = screen->transform()->Find("Panel/Ok")->gameObject();
    auto okRect = std::static_pointer_cast<engine::RectTransform>(ok->transform());
    // The width is the panel's 540 less 10 of padding on either side. The height is the preferred
    // 100 of the LayoutElement, without a share of the spare space, as childForceExpandHeight is
    // false.
    EXPECT_EQ(okRect->rect().size(), engine::Vector2(520, 100));
    EXPECT_FLOAT_EQ(title->GetComponent<engine::Text>()->rectTransform()->rect().height, kTitleHeight);
    auto corners = okRect->GetWorldCorners();
    // Corners 0 and 2 are opposite each other, so their mean is the centre of the button, here
    // compared in screen pixels.
    EXPECT_FLOAT_EQ((corners[0].y + corners[2].y) / 2, kOkOnScreen.y);

    auto button = ok->GetComponent<engine::Button>();
    EXPECT_EQ(button->onClick().GetPersistentEventCount(), 2);
    int runtimeClicks = 0;
    // This listener is removed again and the next one stays, so a single click must give 1: a
    // result of 2 would mean that the removal had no effect.
    button->onClick().AddListener(engine::Action<>([&] { ++runtimeClicks; }));
    button->onClick().RemoveAllListeners();
    button->onClick().AddListener(engine::Action<>([&] { ++runtimeClicks; }));

    Input::SimulateClick(kOkOnScreen);
    Frames(1);
    EXPECT_EQ(ok->GetComponent<ClickCounter>()->clicks, 1) << "the saved listener survived RemoveAllListeners";
    EXPECT_EQ(runtimeClicks, 1);
    EXPECT_FALSE(title->activeSelf()) << "the saved listener with a fixed argument";
}

TEST_F(UITemplateTest, ClonesKeepSavedListenersPointingIntoTheClone) {
    auto original = Make();
    int runtimeClicks = 0;
    auto originalOk = original->transform()->Find("Panel/Ok")->gameObject();
    originalOk->GetComponent<engine::Button>()->onClick().AddListener(engine::Action<>([&] { ++runtimeClicks; }));
    // Cloned after the run-time listener was added, so that the clone had the chance to pick it
    // up.
    auto clone = engine::Instantiate(original);
    Frames(1);
    auto cloneOk = clone->transform()->Find("Panel/Ok")->gameObject();
    auto cloneButton = cloneOk->GetComponent<engine::Button>();
    EXPECT_EQ(cloneButton->onClick().GetPersistentEventCount(), 2);
    EXPECT_EQ(cloneButton->onClick().runtimeListenerCount(), 0) << "run-time listeners are not copied";
    // The target has to be the clone's own component. A reference still bound to the original
    // would send the clone's clicks there, which the counts below would show too.
    EXPECT_EQ(cloneButton->onClick().GetPersistentTarget(0), cloneOk->GetComponent<ClickCounter>());

    Input::SimulateClick(kOkOnScreen); // the clone is later in the hierarchy: on top
    Frames(1);
    EXPECT_EQ(cloneOk->GetComponent<ClickCounter>()->clicks, 1);
    EXPECT_EQ(originalOk->GetComponent<ClickCounter>()->clicks, 0);
    EXPECT_EQ(runtimeClicks, 0);
    EXPECT_FALSE(clone->transform()->Find("Panel/Title")->gameObject()->activeSelf());
    EXPECT_TRUE(original->transform()->Find("Panel/Title")->gameObject()->activeSelf());
}

TEST_F(UITemplateTest, UnknownListenerMethodFailsTheTemplateNamingTheField) {
    const char* bad = R"({"root": {"name": "B", "components": [
        {"type": "RectTransform"}, {"type": "Button", "fields": {"onClick": [
            {"target": {"$ref": ""}, "method": "Explode"}]}}]}})";
    // Caught by hand because the message itself is checked: it has to name the template, the field
    // and the method, so that a faulty template can be found from the error alone.
    try {
        engine::Instantiate(engine::ObjectTemplate::FromJson("Bad", bad));
        FAIL() << "expected an error";
    } catch (const engine::InvalidDataException& e) {
        std::string what = e.what();
        EXPECT_NE(what.find("Bad"), std::string::npos) << what;
        EXPECT_NE(what.find("onClick"), std::string::npos) << what;
        EXPECT_NE(what.find("Explode"), std::string::npos) << what;
    }
    EXPECT_EQ(GameObject::Find("B(Clone)"), nullptr) << "nothing is left behind";
}

} // namespace
