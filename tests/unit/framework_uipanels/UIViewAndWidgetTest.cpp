// Views and widgets: the widget tree below a panel and its lookups, control
// events bound apart from the template's saved listeners, the one-click-per-
// frame rule, the global events, and what a view owns ending with it.
#include "UIPanelFixture.h"

#include "framework/core/EventDispatcher.h"

#include "engine/core/Errors.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/controls/Toggle.h"

namespace {

using vela::FindWidgetErrorCode;
using vela::UIWidget;
using Journal = std::vector<std::string>;

// A widget that notes its hooks, its clicks and its toggle changes.
class RecordingWidget : public UIWidget {
public:
    // Shared by all recording widgets and used without a null check, so the fixture points it at
    // its own journal before any widget is created.
    static inline Journal* journal = nullptr;
    std::shared_ptr<engine::Button> m_Btn;
    // A copy of the id, taken when the widget binds. Notes made while the widget is being
    // destroyed can use it without relying on the id, which reads as empty once the widget is
    // gone.
    std::string m_Name;
    // Opens the protected BindEvent to the tests, so that a widget can be bound to a control it
    // did not find in its own template.
    void Bind(const std::shared_ptr<engine::Toggle>& toggle) { BindEvent(toggle); }
    void Bind(const std::shared_ptr<engine::Button>& button) { BindEvent(button); }

protected:
    void Note(const std::string& what) { journal->push_back(m_Name + "." + what); }
    void OnBindCompsAndEvents() override {
        // Set before anything else because the notes start with it; this hook runs before
        // OnCreated, which writes the first one.
        m_Name = widgetId();
        m_Btn = GetComponentByName<engine::Button>("Btn");
        // Makes the member known under its own name, which lets a path such as "B/m_Btn" find it.
        VELA_UI_COMPONENT_MEMBER(m_Btn);
        // The button can be missing: a widget created on an object whose behaviour has no saved
        // elements finds no "Btn" and must still be usable.
        if (m_Btn) BindEvent(m_Btn);
    }
    void OnUnbindCompsAndEvents() override { UnbindEvent(m_Btn); }
    void OnCreated() override { Note("created"); }
    void OnDestroying() override { Note("destroying"); }
    void OnDestroyed() override { Note("destroyed"); }
    void OnClicked(const std::shared_ptr<engine::Button>&) override { Note("clicked"); }
    using UIWidget::OnValueChanged;
    // The declaration above brings in the base class's other overloads, which this override would
    // otherwise hide by name.
    void OnValueChanged(const std::shared_ptr<engine::Toggle>&, bool value) override { Note(value ? "on" : "off"); }
};

class UIViewAndWidgetTest : public vela::test::UIPanelFixture {
protected:
    void SetUp() override {
        UIPanelFixture::SetUp();
        RecordingWidget::journal = &journal;
        root = &ui().CreateRoot("Main", 100, 999);
        panel = Open(*root, "P", "Test/Plain.prefab");
        // Drops what the panel noted while it was created, so each test's journal starts empty.
        TakeJournal();
    }
    std::shared_ptr<RecordingWidget> AddWidget(const std::shared_ptr<vela::UIView>& parent, const std::string& id) {
        return parent->CreateWidget<RecordingWidget>(id, parent->rectTransform(), "Test/Widget.prefab");
    }
    vela::UIRoot* root = nullptr;
    std::shared_ptr<vela::test::RecordingPanel> panel;
};

TEST_F(UIViewAndWidgetTest, WidgetsFormATreeThatIsDestroyedChildrenFirst) {
    // The map does not exist until the first widget is added, so code that reads it directly has
    // to expect null.
    EXPECT_EQ(panel->widgetDict(), nullptr);
    auto a = AddWidget(panel, "A");
    auto b = AddWidget(panel, "B");
    auto a1 = AddWidget(a, "A1");
    EXPECT_EQ(a1->GetRootPanel(), panel);
    EXPECT_EQ(a1->parentView(), a);
    EXPECT_EQ(a1->gameObject()->name(), "A1");
    EXPECT_EQ(a1->gameObject()->transform()->parent(), a->rectTransform());
    EXPECT_THROW(AddWidget(panel, "A"), engine::DuplicateKeyException);
    EXPECT_EQ(panel->rectTransform()->childCount(), 3); // Content, A, B: the refused one left nothing
    EXPECT_EQ(TakeJournal(), (Journal{"A.created", "B.created", "A1.created"}));

    // The last match in the map's order; classes filter.
    EXPECT_EQ(panel->GetWidget([](const auto&) { return true; }), b);
    // A1's id is not "B" either, yet only A comes back: the filter covers the panel's direct
    // widgets and does not go down the tree.
    EXPECT_EQ(panel->FilterWidgets<RecordingWidget>([](const auto& w) { return w->widgetId() != "B"; }),
              (std::vector<std::shared_ptr<RecordingWidget>>{a}));
    EXPECT_EQ(panel->GetWidget<vela::test::RecordingPanel>("A"), nullptr);
    EXPECT_THROW(panel->GetWidget("Z"), engine::KeyNotFoundException);
    // B has no map at all, unlike the panel, and the lookup by id throws just the same. The
    // predicate and exist forms below report the miss without throwing.
    EXPECT_THROW(b->GetWidget("Z"), engine::KeyNotFoundException);
    EXPECT_THROW(panel->DestroyWidget("Z"), engine::KeyNotFoundException);
    EXPECT_EQ(b->GetWidget([](const auto&) { return true; }), nullptr);
    EXPECT_FALSE(b->ExistWidget("Z"));

    // Widget paths and their codes.
    std::shared_ptr<UIWidget> found;
    EXPECT_EQ(panel->FindWidgetByIds({"A", "A1"}, found), FindWidgetErrorCode::OK);
    EXPECT_EQ(found, a1);
    EXPECT_EQ(panel->FindWidgetByIds({}, found), FindWidgetErrorCode::WIDGETS_ID_IS_NULL_OR_EMPTY);
    // B has never had a widget and answers "any child", and the earlier result is cleared. Further
    // down, A has lost its only widget through DestroyWidget and answers "this child" instead.
    EXPECT_EQ(panel->FindWidgetByIds({"B", "X"}, found), FindWidgetErrorCode::NOT_EXIST_ANY_CHILD_WIDGET);
    EXPECT_EQ(found, nullptr);
    a->DestroyWidget("A1");
    EXPECT_EQ(panel->FindWidgetByIds({"A", "A1"}, found), FindWidgetErrorCode::NOT_EXIST_THIS_CHILD_WIDGET);
    // The test's own pointer keeps the widget object alive after its destruction, but its id and
    // its link to the parent are gone.
    EXPECT_EQ(a1->viewId(), "");
    EXPECT_EQ(a1->parentView(), nullptr);
    std::shared_ptr<engine::Button> button;
    // The last part of the path is the member and the parts before it are widget ids, counted from
    // this panel. A path of only "/" has nothing but empty parts; the test requires that it fails,
    // not with which code.
    EXPECT_EQ(panel->FindComponentByPath<engine::Button>("B/m_Btn", button), vela::FindCompErrorCode::OK);
    EXPECT_EQ(button, b->m_Btn);
    EXPECT_NE(panel->FindComponentByPath<engine::Button>("/", button), vela::FindCompErrorCode::OK);
    EXPECT_EQ(button, nullptr);

    // Destroying the panel: its destroy event first, then each widget's, children before the panel's hooks.
    AddWidget(a, "A2");
    TakeJournal();
    Journal destroyEvents;
    auto onDestroy = engine::Action<std::string>([&](std::string id) { destroyEvents.push_back(id); });
    // The event is static and the handler writes to a local journal, so the same handler object
    // has to be removed before the test ends. Left in place, it would be called by later tests
    // with a dead reference.
    vela::UIView::onPanelDestroyGlobalEvent.Add(onDestroy);
    root->DestroyPanel("P");
    // Events go out on the way down the tree and hooks run on the way back up. A listener hears A
    // before A2, but by the time A's destroying hook runs, A2 has already been destroyed.
    EXPECT_EQ(destroyEvents, (Journal{"P", "A", "A2", "B"}));
    EXPECT_EQ(TakeJournal(), (Journal{"A2.destroying", "A2.destroyed", "A.destroying", "A.destroyed", "B.destroying",
                                      "B.destroyed", "P.destroying", "P.destroyed"}));
    vela::UIView::onPanelDestroyGlobalEvent.Remove(onDestroy);
}

TEST_F(UIViewAndWidgetTest, AWidgetBoundToAnExistingObjectOwnsIt) {
    auto holder = AddWidget(panel, "Holder");
    auto inner = holder->gameObject()->transform()->Find("Btn")->gameObject();
    // The behaviour is put on an object that is already in the scene, so the create below takes no
    // template and no parent. The id and the object's name then come from the class.
    auto behaviour = inner->AddComponent<vela::UIWidgetBehaviour>();
    auto bound = holder->CreateWidget<RecordingWidget>(behaviour);
    EXPECT_EQ(bound->widgetId(), "RecordingWidget");
    EXPECT_EQ(inner->name(), "RecordingWidget");
    EXPECT_EQ(inner->transform()->parent(), holder->rectTransform()); // left where it was
    holder->DestroyAllWidgets();
    EXPECT_EQ(holder->widgetDict(), nullptr);
    // The widget did not create this object but destroys it all the same, so an object that has to
    // outlive its widget must not be bound this way.
    EXPECT_FALSE(inner->IsAlive());
    holder->DestroyAllWidgets(); // nothing left: the map stays as it is
    EXPECT_EQ(holder->widgetDict(), nullptr);
}

TEST_F(UIViewAndWidgetTest, ButtonClicksAreOnePerViewPerFrame) {
    auto a = AddWidget(panel, "A");
    auto b = AddWidget(panel, "B");
    // Moved apart so that neither widget covers the centre of the screen, where the panel's own
    // button is clicked at the end.
    a->rectTransform()->SetAnchoredPosition({0, 500});
    b->rectTransform()->SetAnchoredPosition({0, -500});
    // B's button is bound by A as well: a second button of A's.
    auto second = b->m_Btn;
    Frames(1);
    TakeJournal();
    int globalClicks = 0;
    auto onClick = engine::Action<std::shared_ptr<engine::Button>>([&](std::shared_ptr<engine::Button>) { ++globalClicks; });
    vela::UIView::onButtonClickedGlobalEvent.Add(onClick);

    // From here one press of this button reaches both widgets, and each applies the rule with its
    // own count.
    a->Bind(second);
    a->m_Btn->Press();
    second->Press(); // B's first click of the frame; A's second, dropped
    second->Press(); // the second of both
    EXPECT_EQ(TakeJournal(), (Journal{"A.clicked", "B.clicked"}));
    // The three presses reach the widgets five times: A's button once, and the shared button twice
    // for each widget. Only the first click of each widget is passed on, and the dropped ones do
    // not raise the global event either.
    EXPECT_EQ(globalClicks, 2);
    Frames(1);
    a->m_Btn->Press();
    EXPECT_EQ(TakeJournal(), (Journal{"A.clicked"}));
    // Holds the frame of the last click the view accepted, as a 32-bit number.
    EXPECT_EQ(a->lastFrame(), static_cast<int32_t>(engine::Time::frameCount()));

    // Through the event system: the panel's own button, one click per frame.
    Click(vela::test::kCentre);
    EXPECT_EQ(TakeJournal(), (Journal{"P.clicked"}));
    vela::UIView::onButtonClickedGlobalEvent.Remove(onClick);
}

TEST_F(UIViewAndWidgetTest, ToggleBoundByTwoViewsRaisesTheGlobalEventTwice) {
    auto a = AddWidget(panel, "A");
    auto b = AddWidget(panel, "B");
    auto toggle = a->gameObject()->AddComponent<engine::Toggle>();
    a->Bind(toggle);
    b->Bind(toggle);
    int raised = 0;
    auto onToggle = engine::Action<std::shared_ptr<engine::Toggle>, bool>([&](std::shared_ptr<engine::Toggle>, bool) { ++raised; });
    vela::UIView::onToggleValueChangedGlobalEvent.Add(onToggle);
    TakeJournal();
    toggle->SetIsOn(false);
    // The event is raised by each bound view and not by the toggle, so a listener that counts
    // changes sees one change twice when two views share the control.
    EXPECT_EQ(raised, 2);
    EXPECT_EQ(TakeJournal(), (Journal{"A.off", "B.off"}));
    // Removes the listeners but leaves the views bound to the toggle. The handler needs no Remove
    // of its own after this.
    vela::UIView::ClearGlobalEvents();
    toggle->SetIsOn(true);
    EXPECT_EQ(raised, 2);
}

TEST_F(UIViewAndWidgetTest, UnbindKeepsSavedListenersAndADestroyedViewHearsNothing) {
    // A button outside the view, so it outlives it.
    auto outside = engine::GameObject::Create("Outside");
    auto button = outside->AddComponent<engine::Button>();
    int saved = 0;
    // Stands for a listener saved in a template, which is kept apart from the run-time listeners
    // that views add.
    button->onClick().AddPersistentListener(outside, "Count", engine::Action<>([&] { ++saved; }));
    auto a = AddWidget(panel, "A");
    a->Bind(button);
    int globalClicks = 0;
    auto onClick = engine::Action<std::shared_ptr<engine::Button>>([&](std::shared_ptr<engine::Button>) { ++globalClicks; });
    vela::UIView::onButtonClickedGlobalEvent.Add(onClick);
    Frames(1);
    TakeJournal();

    panel->DestroyWidget("A");
    TakeJournal();
    Frames(1);
    button->Press();
    EXPECT_EQ(TakeJournal(), Journal{});
    EXPECT_EQ(globalClicks, 0);
    EXPECT_EQ(saved, 1);

    // UnbindEvent removes the run-time listeners only.
    EXPECT_EQ(button->onClick().runtimeListenerCount(), 1);
    struct Unbinder : RecordingWidget {
        void Unbind(const std::shared_ptr<engine::Button>& b) { UnbindEvent(b); }
    };
    auto unbinder = panel->CreateWidget<Unbinder>("U", panel->rectTransform(), "Test/Widget.prefab");
    // This widget never bound the button, yet the listener that A left is gone: unbinding clears
    // all run-time listeners of the control. When two views share a button, one of them unbinding
    // it also silences the other.
    unbinder->Unbind(button);
    EXPECT_EQ(button->onClick().runtimeListenerCount(), 0);
    EXPECT_EQ(button->onClick().GetPersistentEventCount(), 1);
    vela::UIView::onButtonClickedGlobalEvent.Remove(onClick);
}

struct Ping : vela::EventArgument {};

TEST_F(UIViewAndWidgetTest, TimersAndSubscriptionsEndWithTheView) {
    struct Case {
        const char* name;
        std::function<void(const std::shared_ptr<RecordingWidget>&)> end;
    };
    // Both ways of ending have to stop the timer and the subscription, although in the second the
    // framework is not asked to destroy anything.
    const Case cases[] = {
        {"destroyed by its parent", [&](const auto&) { panel->DestroyWidget("A"); }},
        // Its scene object goes without the framework (a destroyed parent object, a scene change).
        {"object destroyed outside", [&](const auto& w) { engine::Object::Destroy(w->gameObject()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = AddWidget(panel, "A");
        int ticks = 0, pings = 0;
        a->scheduler()->Update(engine::Action<>([&] { ++ticks; }));
        a->eventSubscriber()->Subscribe("Ping", vela::EventHandler([&](vela::EventArgument*) { ++pings; }));
        Frames(2);
        Ping ping;
        vela::EventDispatcher::m2v().Publish("Ping", &ping);
        EXPECT_GE(ticks, 1);
        EXPECT_EQ(pings, 1);

        c.end(a);
        // The end may take effect only when the frame is over, so the count is read after one more
        // frame and must stand still from then on.
        Frames(1);
        const int ticksAtEnd = ticks;
        Frames(3);
        vela::EventDispatcher::m2v().Publish("Ping", &ping);
        EXPECT_EQ(ticks, ticksAtEnd);
        EXPECT_EQ(pings, 1);
        // The widget was the only subscriber, so this shows that its subscription was removed and
        // not just ignored on delivery.
        EXPECT_FALSE(vela::EventDispatcher::m2v().HasEvent("Ping"));
        // A widget whose object was destroyed from outside may still be registered with the panel.
        // Removing it frees the id "A" for another case.
        if (panel->ExistWidget("A")) panel->DestroyWidget("A");
    }
}

TEST_F(UIViewAndWidgetTest, SavedElementsAreFoundByNameAndIndex) {
    auto a = AddWidget(panel, "A");
    auto behaviour = a->widgetBehaviour();
    auto btn = a->gameObject()->transform()->Find("Btn")->gameObject();
    EXPECT_EQ(behaviour->GetComponentByName<engine::Button>("Btn"), btn->GetComponent<engine::Button>());
    // A saved name with the wrong type gives null, just as an unknown name does, so the caller
    // cannot tell them apart.
    EXPECT_EQ(behaviour->GetComponentByName<engine::Text>("Btn"), nullptr);
    EXPECT_EQ(behaviour->GetComponentByName<engine::Button>("Nope"), nullptr);
    EXPECT_EQ(behaviour->GetObjectByIndex(1)->name(), "Label");
    // The first index picks the saved object and the second one of the components saved for it.
    EXPECT_EQ(behaviour->GetComponentByIndexs(0, 0), btn->GetComponent<engine::Button>());
    EXPECT_TRUE(behaviour->HasSavedObject(btn));
    EXPECT_TRUE(behaviour->HasSavedComponent(btn, btn->GetComponent<engine::Button>()));
    // Asks what was saved, not what the object carries: the button is the only component saved for
    // "Btn".
    EXPECT_FALSE(behaviour->HasSavedComponent(btn, btn->GetComponent<engine::Image>()));
    // Two objects are saved, so 1 is the last valid index. Lookups by index throw outside the
    // range, where those by name return null.
    EXPECT_THROW(behaviour->GetObjectByIndex(2), engine::ArgumentOutOfRangeException);
    EXPECT_THROW(behaviour->GetComponentByIndexs(0, 1), engine::ArgumentOutOfRangeException);
    EXPECT_EQ(behaviour->uiView(), a);
}

} // namespace
