/*
 * Drives the UI controls the way a player or a script would and checks both their state and the
 * events they send. Simulated pointer, key and text input is queued and takes effect when a frame
 * runs, while setters act at once, so input is followed by frames before the checks. Listeners
 * write into local lists, which show the order and number of events as well as their values. The
 * controls lie on one canvas built in the set-up, and clicks aim at the screen centre or at a
 * known offset from it.
 */
#include "UiTestScene.h"

#include "engine/anim/Animator.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"
#include "engine/ui/controls/Button.h"
#include "engine/ui/controls/Dropdown.h"
#include "engine/ui/controls/InputField.h"
#include "engine/ui/controls/RichDropdown.h"
#include "engine/ui/controls/RichInputField.h"
#include "engine/ui/controls/Scrollbar.h"
#include "engine/ui/controls/Slider.h"
#include "engine/ui/controls/Toggle.h"

namespace {

using engine::Action;
using engine::Input;
using engine::Vector2;
using uitest::kCentre;

class ControlsTest : public uitest::UiScene {
protected:
    void SetUp() override {
        UiScene::SetUp();
        canvas = MakeCanvas("Canvas");
    }
    // The image gives the control a graphic, which takes the pointer hits and which the control
    // uses as its target for colour changes. A control is at the canvas centre unless told
    // otherwise, so a click at the screen centre reaches it.
    template <class T>
    std::shared_ptr<T> MakeControl(const std::string& name, Vector2 at = {0, 0}, Vector2 size = {200, 100}) {
        auto image = MakeImage(name, canvas->transform(), at, size);
        return image->gameObject()->template AddComponent<T>();
    }
    std::shared_ptr<engine::Canvas> canvas;
};

// A component and not a plain object, so that destroying its game object lets the event notice
// that a saved listener has lost its target.
struct Target : engine::Behaviour {
    std::vector<std::string> calls;
    void Confirm() { calls.push_back("Confirm"); }
};

TEST_F(ControlsTest, SavedListenersOutliveRemoveAllListeners) {
    auto button = MakeControl<engine::Button>("Button");
    auto target = engine::GameObject::Create("Target")->AddComponent<Target>();
    std::vector<std::string> calls;
    auto& onClick = button->onClick();
    // The saved listener carries its target, the method's name and an action bound to a raw
    // pointer. The target is passed as well so that the call can be skipped once the object is
    // gone.
    onClick.AddPersistentListener(target, "Confirm", Action<>::Bind<&Target::Confirm>(target.get()));
    // Kept in a variable because removing a listener needs the same action again; the ones made in
    // place cannot be removed one by one.
    Action<> first([&] { calls.push_back("first"); });
    onClick.AddListener(first);
    onClick.AddListener(Action<>([&] { calls.push_back("second"); }));

    // The steps build on each other: each one acts on the listeners left by the step before, so
    // they cannot be reordered. The expected lists are what a single press records after the step.
    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> runtimeCalls;
        int savedCalls;
    } steps[] = {
        {"saved listeners run first, then run-time ones in order", [] {}, {"first", "second"}, 1},
        {"removing one run-time listener", [&] { EXPECT_TRUE(onClick.RemoveListener(first)); }, {"second"}, 1},
        {"remove all removes only the run-time listeners", [&] { onClick.RemoveAllListeners(); }, {}, 1},
        {"listeners added after that run as usual",
         [&] { onClick.AddListener(Action<>([&] { calls.push_back("third"); })); }, {"third"}, 1},
        {"a saved listener whose target is gone is skipped", [&] { engine::Object::Destroy(target->gameObject()); }, {"third"}, 0},
    };
    for (auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        // Cleared after the step's action and before the press, so that the comparison covers this
        // press alone.
        calls.clear();
        target->calls.clear();
        button->Press();
        EXPECT_EQ(calls, s.runtimeCalls);
        EXPECT_EQ(static_cast<int>(target->calls.size()), s.savedCalls);
    }
    // The saved listener is still counted and named after its target is destroyed; it is skipped
    // when called, not removed from the list.
    EXPECT_EQ(onClick.GetPersistentEventCount(), 1);
    EXPECT_EQ(onClick.GetPersistentMethodName(0), "Confirm");
}

TEST_F(ControlsTest, ListenerChangesDuringAnInvokeWaitForTheNext) {
    auto toggle = MakeControl<engine::Toggle>("Toggle");
    std::vector<std::string> calls;
    Action<bool> late([&](bool) { calls.push_back("late"); });
    Action<bool> second([&](bool) { calls.push_back("second"); });
    // This listener changes the list while it is being called. The removal counts at once, so
    // "second" does not run even in the first call, whereas the added "late" has to wait for the
    // next one. In the second call "late" is added again, yet it runs once, because the new entry
    // waits in turn.
    toggle->onValueChanged().AddListener(Action<bool>([&](bool v) {
        calls.push_back(v ? "on" : "off");
        toggle->onValueChanged().RemoveListener(second);
        toggle->onValueChanged().AddListener(late);
    }));
    toggle->onValueChanged().AddListener(second);
    // A toggle starts on, so setting it to off is a real change and sends an event.
    toggle->SetIsOn(false);
    EXPECT_EQ(calls, std::vector<std::string>{"off"});
    calls.clear();
    toggle->SetIsOn(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"on", "late"}));
}

TEST_F(ControlsTest, InteractableFollowsCanvasGroups) {
    auto panel = MakeRect("Panel", canvas->transform(), {0, 0}, {500, 500});
    auto group = panel->gameObject()->AddComponent<engine::CanvasGroup>();
    // The button is a child of the panel that has the group, which is how the group's setting
    // reaches it.
    auto button = MakeImage("Button", panel)->gameObject()->AddComponent<engine::Button>();
    int clicks = 0;
    button->onClick().AddListener(Action<>([&] { ++clicks; }));
    struct Case {
        const char* name;
        bool groupInteractable, buttonInteractable;
        bool expected;
    } cases[] = {
        {"both allow", true, true, true},
        {"the group forbids", false, true, false},
        {"the button forbids", true, false, false},
    };
    // A click counts only if both the group and the button allow it. The loop checks this in three
    // ways: the query, the Disabled selection state and a real click.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        group->SetInteractable(c.groupInteractable);
        button->SetInteractable(c.buttonInteractable);
        EXPECT_EQ(button->IsInteractable(), c.expected);
        EXPECT_EQ(button->currentSelectionState() == engine::Selectable::SelectionState::Disabled, !c.expected);
        clicks = 0;
        Input::SimulateClick(kCentre);
        Frames(1);
        EXPECT_EQ(clicks, c.expected ? 1 : 0);
    }
}

TEST_F(ControlsTest, ButtonTransitionShowsThePointerState) {
    auto button = MakeControl<engine::Button>("Button");
    auto graphic = button->targetGraphic();
    ASSERT_TRUE(graphic) << "the graphic on the object is taken as the target";
    const auto colors = button->colors();
    // Pressing and releasing are separate here, so that the colour can be read while the pointer
    // is down.
    Input::SimulatePointerDown(kCentre);
    Frames(1);
    EXPECT_EQ(graphic->canvasRendererColor(), colors.pressedColor);
    // The tint goes to the canvas renderer's colour and not to the graphic's own, so a colour set
    // by a script survives the state changes.
    EXPECT_EQ(graphic->color(), engine::Color::white()) << "the graphic's own colour is left alone";
    Input::SimulatePointerUp(kCentre);
    Frames(1);
    // The pointer is still over the button after the release, but the selected state wins over the
    // highlighted one.
    EXPECT_EQ(graphic->canvasRendererColor(), colors.selectedColor) << "a press selects the button";

    button->SetTransition(engine::Selectable::Transition::None);
    button->SetInteractable(false);
    EXPECT_EQ(graphic->canvasRendererColor(), colors.selectedColor) << "no transition: nothing changes";

    button->SetTransition(engine::Selectable::Transition::Animation);
    // The animator has to be on the object before the button becomes interactable again, because
    // that state change is what fires the trigger.
    auto animator = button->gameObject()->AddComponent<engine::Animator>();
    button->SetInteractable(true);
    ASSERT_FALSE(animator->firedTriggers().empty());
    EXPECT_EQ(animator->firedTriggers().back(), "Highlighted") << "the pointer is still over it; not interactable dropped the selection";
}

TEST_F(ControlsTest, ToggleClicksAndGroups) {
    auto a = MakeControl<engine::Toggle>("A", {-300, 0});
    auto b = MakeControl<engine::Toggle>("B", {300, 0});
    std::vector<std::string> changes;
    a->onValueChanged().AddListener(Action<bool>([&](bool v) { changes.push_back(std::string("A") + (v ? "1" : "0")); }));
    b->onValueChanged().AddListener(Action<bool>([&](bool v) { changes.push_back(std::string("B") + (v ? "1" : "0")); }));
    // Toggles start on, so without a group the click switches A off, and B is not touched.
    Input::SimulateClick(kCentre + Vector2{-300, 0});
    Frames(1);
    EXPECT_FALSE(a->isOn());
    EXPECT_EQ(changes, std::vector<std::string>{"A0"});

    auto group = canvas->gameObject()->AddComponent<engine::ToggleGroup>();
    a->SetGroup(group);
    b->SetGroup(group);
    changes.clear();
    a->SetIsOn(true);
    EXPECT_TRUE(a->isOn());
    EXPECT_FALSE(b->isOn());
    // The group switches B off before A reports that it is on, so a listener for A already finds B
    // off.
    EXPECT_EQ(changes, (std::vector<std::string>{"B0", "A1"}));
    a->SetIsOn(false);
    EXPECT_TRUE(a->isOn()) << "the last toggle on stays on";
    group->SetAllowSwitchOff(true);
    // Switching the last toggle off works only after the group allows it; the same change was
    // refused just above.
    a->SetIsOnWithoutNotify(false);
    EXPECT_FALSE(a->isOn());
}

TEST_F(ControlsTest, SliderValueFromPointerAndClamping) {
    auto area = MakeRect("Slider", canvas->transform(), {0, 0}, {400, 40});
    area->gameObject()->AddComponent<engine::Image>(); // the background takes the hits
    auto slider = area->gameObject()->AddComponent<engine::Slider>();
    // The fill area is stretched over the slider, and pointer positions are measured along it. The
    // fill's right anchor then follows the value from 0 to 1.
    auto fillArea = MakeRect("FillArea", area, {0, 0}, {0, 0});
    fillArea->SetAnchorMin({0, 0});
    fillArea->SetAnchorMax({1, 1});
    auto fill = MakeRect("Fill", fillArea, {0, 0}, {0, 0});
    slider->SetFillRect(fill);
    slider->SetMinValue(10);
    slider->SetMaxValue(20);
    std::vector<float> values;
    slider->onValueChanged().AddListener(Action<float>([&](float v) { values.push_back(v); }));

    // The fill area spans screen x 340..740: a press at x 440 is a quarter along.
    Input::SimulateDrag({{440, 960}, {640, 960}, {900, 960}});
    Frames(4);
    // The range is 10 to 20, so a quarter along is 10 + 0.25 x 10 = 12.5 and x 640 is 17.5. The
    // last point, x 900, lies past the end and is clamped to 20.
    EXPECT_EQ(values, (std::vector<float>{12.5f, 17.5f, 20}));
    EXPECT_FLOAT_EQ(fill->anchorMax().x, 1);
    // A value set below the range is clamped to the minimum, 10, and that change does send an
    // event; the last check relies on it.
    slider->SetValue(-5);
    EXPECT_FLOAT_EQ(slider->value(), 10);
    EXPECT_FLOAT_EQ(fill->anchorMax().x, 0);
    slider->SetWholeNumbers(true);
    slider->SetValueWithoutNotify(13.6f);
    // With whole numbers on, 13.6 is rounded to 14, which is (14 - 10) / 10 = 0.4 of the range.
    EXPECT_FLOAT_EQ(slider->value(), 14);
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.4f);
    EXPECT_EQ(values.back(), 10) << "without notify: no event";
}

TEST_F(ControlsTest, ScrollbarHandleAndSteps) {
    auto track = MakeRect("Scrollbar", canvas->transform(), {0, 0}, {400, 40});
    track->gameObject()->AddComponent<engine::Image>();
    auto bar = track->gameObject()->AddComponent<engine::Scrollbar>();
    auto area = MakeRect("Area", track, {0, 0}, {0, 0});
    area->SetAnchorMin({0, 0});
    area->SetAnchorMax({1, 1});
    auto handle = MakeRect("Handle", area, {0, 0}, {0, 0});
    bar->SetHandleRect(handle);
    bar->SetSize(0.25f);
    bar->SetValue(0.5f);
    // Movement = value x (1 - size) = 0.375.
    EXPECT_FLOAT_EQ(handle->anchorMin().x, 0.375f);
    // The handle is as long as the bar's size, so its far edge is at 0.375 + 0.25 = 0.625.
    EXPECT_FLOAT_EQ(handle->anchorMax().x, 0.625f);

    // A press on the track to the left of the handle pages one size down.
    Input::SimulateClick({400, 960});
    Frames(1);
    // The track spans x 340 to 740, so x 400 is at 0.15, left of the handle's edge at 0.375. The
    // value goes down by the size, 0.5 - 0.25, and does not jump to the pointer.
    EXPECT_FLOAT_EQ(bar->value(), 0.25f);

    // Five steps allow the values 0, 0.25, 0.5, 0.75 and 1, so 0.3 snaps to 0.25.
    bar->SetNumberOfSteps(5);
    bar->SetValue(0.3f);
    EXPECT_FLOAT_EQ(bar->value(), 0.25f);
    bar->SetDirection(engine::Scrollbar::Direction::RightToLeft);
    // Right to left, the same movement of 0.25 x 0.75 = 0.1875 is measured from the right end,
    // which puts the right anchor at 0.8125.
    EXPECT_FLOAT_EQ(handle->anchorMax().x, 1 - 0.25f * 0.75f);
}

TEST_F(ControlsTest, DropdownsKeepTheirValueWithinTheOptions) {
    auto caption = MakeRect("Caption", canvas->transform(), {0, 300}, {200, 50})->gameObject()->AddComponent<engine::Text>();
    auto dropdown = MakeControl<engine::Dropdown>("Dropdown");
    dropdown->SetCaptionText(caption);
    dropdown->AddOptions({"Low", "Mid", "High"});
    EXPECT_EQ(caption->text(), "Low");
    std::vector<int> values;
    dropdown->onValueChanged().AddListener(Action<int>([&](int v) { values.push_back(v); }));
    // Index 7 is past the three options and is clamped to the last one, 2. The event carries the
    // clamped index, not the one asked for.
    dropdown->SetValue(7);
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(caption->text(), "High");
    dropdown->SetValue(2);
    EXPECT_EQ(values, std::vector<int>{2}) << "no event without a change";

    Input::SimulateClick(kCentre);
    Frames(1);
    EXPECT_TRUE(dropdown->IsExpanded());
    // Choosing an option closes the list and sends the new index, without a second click.
    dropdown->SelectOption(1);
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(values, (std::vector<int>{2, 1}));

    auto richCaption = MakeRect("RichCaption", canvas->transform(), {0, -300}, {200, 50})->gameObject()->AddComponent<engine::RichText>();
    auto rich = MakeControl<engine::RichDropdown>("Rich", {0, 500});
    rich->SetCaptionText(richCaption);
    rich->SetOptions({{"<b>One</b>", nullptr}, {"Two", nullptr}});
    // The caption shows the first option as soon as the options are set, and the tags are read as
    // markup instead of being shown.
    EXPECT_EQ(richCaption->displayedText(), "One");
}

TEST_F(ControlsTest, InputFieldTakesTypedTextWhileFocused) {
    auto label = MakeRect("Label", canvas->transform(), {0, 300}, {200, 50})->gameObject()->AddComponent<engine::Text>();
    auto field = MakeControl<engine::InputField>("Field");
    field->SetTextComponent(label);
    // The limit is what drops the "h" typed below: "acdefg" already has six characters.
    field->SetCharacterLimit(6);
    std::vector<std::string> events;
    field->onValueChanged().AddListener(Action<std::string>([&](std::string t) { events.push_back("change:" + t); }));
    field->onSubmit().AddListener(Action<std::string>([&](std::string t) { events.push_back("submit:" + t); }));
    field->onEndEdit().AddListener(Action<std::string>([&](std::string t) { events.push_back("end:" + t); }));

    // Text typed while no field has the focus is thrown away, not kept for the field that is
    // focused next.
    Input::SimulateTextInput("ignored");
    Frames(1);
    EXPECT_TRUE(events.empty()) << "not focused yet";

    Input::SimulateClick(kCentre);
    Frames(1);
    EXPECT_TRUE(field->isFocused());
    Input::SimulateTextInput("ab\bcdefgh\n");
    Frames(1);
    // Each character is handled by itself and sends its own change event. The backspace turns "ab"
    // back into "a", the "h" sends nothing, and the line break submits the text, ends the edit and
    // drops the focus, in that order.
    EXPECT_EQ(events, (std::vector<std::string>{"change:a", "change:ab", "change:a", "change:ac", "change:acd",
                                                "change:acde", "change:acdef", "change:acdefg", "submit:acdefg",
                                                "end:acdefg"}));
    EXPECT_EQ(label->text(), "acdefg");
    EXPECT_FALSE(field->isFocused());

    // Changing the content type checks the present text again. "acdefg" has no character that a
    // number may hold, so nothing is left of it.
    field->SetContentType(engine::InputFieldBase::ContentType::IntegerNumber);
    EXPECT_EQ(field->text(), "") << "letters are not allowed in a number";
    field->SetText("-12a3");
    // Characters that do not fit are left out one by one and the rest is kept, so "-12a3" becomes
    // "-123".
    EXPECT_EQ(field->text(), "-123");
    field->SetContentType(engine::InputFieldBase::ContentType::Password);
    // The label shows one star for each character of "-123", the minus sign included.
    EXPECT_EQ(label->text(), "****");
}

TEST_F(ControlsTest, InputFieldEscapeRestoresTheText) {
    auto label = MakeRect("Label", canvas->transform(), {0, 300}, {200, 50})->gameObject()->AddComponent<engine::RichText>();
    auto field = MakeControl<engine::RichInputField>("Field");
    field->SetTextComponent(label);
    field->SetText("keep");
    Input::SimulateClick(kCentre);
    Frames(1);
    // The typed text is added after "keep", so the field differs from its text at the time of
    // focus and Escape has something to undo.
    Input::SimulateTextInput("xyz");
    Frames(1);
    EXPECT_EQ(field->text(), "keepxyz");
    // Escape brings back the text from before the edit and ends the focus as well.
    Input::SimulateKeyDown(engine::KeyCode::Escape);
    Frames(1);
    EXPECT_EQ(field->text(), "keep");
    EXPECT_FALSE(field->isFocused());
}

} // namespace
