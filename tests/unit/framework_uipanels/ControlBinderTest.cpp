// Controls bound in one typed line each (vela::ControlBinder): the handler
// runs for clicks through the event system, one per frame, and for typed
// value changes; a missing element stops the panel with one line naming it;
// the bindings end with the view and leave the controls as they were.
#include "UIPanelFixture.h"

#include "framework/ui/ControlBinder.h"

#include "engine/core/Errors.h"
#include "engine/ui/controls/Slider.h"
#include "engine/ui/controls/Toggle.h"

#include <functional>

namespace {

using Journal = std::vector<std::string>;

// A panel whose bindings the test gives before it is created.
class BinderPanel : public vela::UIPanel {
public:
    // Static because the root constructs the panel inside CreatePanel, so a test has no instance
    // to hand its bindings to; set it before OpenBinder.
    static inline std::function<void(vela::ControlBinder&)> bind;
    // Held by value, so the bindings last as long as the panel object, which can outlive its
    // destruction by the root while a test keeps a pointer to it.
    vela::ControlBinder m_Controls{*this};

protected:
    void OnBindCompsAndEvents() override {
        // Calling an empty std::function throws, so a panel opened with no bindings set binds
        // nothing instead.
        if (bind) bind(m_Controls);
    }
};

class ControlBinderTest : public vela::test::UIPanelFixture {
protected:
    void SetUp() override {
        UIPanelFixture::SetUp();
        root = &ui().CreateRoot("Main", 100, 999);
    }
    void TearDown() override {
        // The static outlives each test while its lambdas capture that test's locals by reference;
        // clearing it keeps a later panel from calling into a dead stack frame.
        BinderPanel::bind = nullptr;
        UIPanelFixture::TearDown();
    }
    std::shared_ptr<BinderPanel> OpenBinder(const std::string& id = "B") {
        return root->CreatePanel<BinderPanel>(id, "Test/Plain.prefab");
    }
    vela::UIRoot* root = nullptr;
    Journal notes;
};

TEST_F(ControlBinderTest, AClickRunsItsHandlerOncePerFrame) {
    BinderPanel::bind = [&](vela::ControlBinder& c) { c.OnClick("Btn", [&] { notes.push_back("clicked"); }); };
    auto panel = OpenBinder();
    EXPECT_EQ(panel->m_Controls.count(), 1u);
    Frames(1);

    Click(vela::test::kCentre);
    EXPECT_EQ(notes, Journal{"clicked"});
    auto button = panel->viewBehaviour()->GetComponentByName<engine::Button>("Btn");
    // Moves past the frame of the click above, whose handler run would otherwise use up the one
    // allowed for these presses.
    Frames(1);
    button->Press();
    button->Press(); // the same frame
    // One entry comes from the earlier click and one from the two presses together.
    EXPECT_EQ(notes, (Journal{"clicked", "clicked"}));
}

TEST_F(ControlBinderTest, ValueChangesReachTypedHandlers) {
    auto outside = engine::GameObject::Create("Controls");
    auto toggle = outside->AddComponent<engine::Toggle>();
    auto slider = outside->AddComponent<engine::Slider>();
    BinderPanel::bind = [&](vela::ControlBinder& c) {
        c.OnValueChanged(toggle, [&](bool on) { notes.push_back(on ? "on" : "off"); });
        // Scaled to a whole number so the note is exact text: 0.5 * 10 gives "slider 5".
        c.OnValueChanged(slider, [&](float v) { notes.push_back("slider " + std::to_string(static_cast<int>(v * 10))); });
    };
    OpenBinder();
    // Flipping the current value makes a real change whatever state the toggle starts in; the
    // expectation below reads the new state for the same reason.
    toggle->SetIsOn(!toggle->isOn());
    slider->SetValue(0.5f);
    EXPECT_EQ(notes, (Journal{toggle->isOn() ? "on" : "off", "slider 5"}));
}

// The controls here live outside the view, so they outlive it.
TEST_F(ControlBinderTest, ADestroyedViewHearsNothingAndItsBindingsLeaveWithIt) {
    auto outside = engine::GameObject::Create("Outside");
    auto button = outside->AddComponent<engine::Button>();
    int saved = 0;
    button->onClick().AddPersistentListener(outside, "Count", engine::Action<>([&] { ++saved; }));
    button->onClick().AddListener(engine::Action<>([&] { notes.push_back("another listener"); }));
    BinderPanel::bind = [&](vela::ControlBinder& c) { c.OnClick(button, [&] { notes.push_back("clicked"); }); };
    auto panel = OpenBinder();
    // The binder's listener and the plain one; the persistent listener is counted apart.
    EXPECT_EQ(button->onClick().runtimeListenerCount(), 2);

    root->DestroyPanel("B");
    Frames(1);
    // `panel` still holds the view object here, so this press tests a destroyed view whose binder
    // still exists.
    button->Press();
    EXPECT_EQ(notes, Journal{"another listener"}) << "the view is gone: its handler is not called";
    panel.reset(); // the view object, and its binder, go
    EXPECT_EQ(button->onClick().runtimeListenerCount(), 1) << "only the binder's own listener went";
    EXPECT_EQ(button->onClick().GetPersistentEventCount(), 1);
    // The single press reached the persistent listener too.
    EXPECT_EQ(saved, 1);
}

TEST_F(ControlBinderTest, AnElementThatIsMissingOrOfAnotherTypeStopsThePanelNamingIt) {
    struct Case {
        const char* name;
        std::function<void(vela::ControlBinder&)> bind;
        const char* message;
    } cases[] = {
        {"no such element", [](vela::ControlBinder& c) { c.OnClick("Nope", [] {}); },
         "BinderPanel: no element \"Nope\" with a Button in its element list"},
        {"not that control", [](vela::ControlBinder& c) { c.OnValueChanged<engine::Toggle>("Btn", [](bool) {}); },
         "BinderPanel: no element \"Btn\" with a Toggle in its element list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BinderPanel::bind = c.bind;
        try {
            // The exception thrown while binding leaves through CreatePanel to this caller.
            OpenBinder(c.name);
            // Records a failure without throwing or returning, so the remaining case still runs.
            ADD_FAILURE() << "the panel was made";
        } catch (const engine::KeyNotFoundException& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

} // namespace
