// Panels whose life ends at an awkward moment: while their close runs and a
// new panel takes their id, inside their own build or created hooks, by a
// direct Destroy, or inside the focus pass. The root must never hold a dead
// panel, and no panel's request may reach another panel.
#include "UIPanelFixture.h"

#include "engine/core/Errors.h"

#include <algorithm>
#include <functional>

namespace {

using vela::UIPanelShowState;
using vela::test::RecordingPanel;
using Journal = std::vector<std::string>;

class UIPanelLifetimeTest : public vela::test::UIPanelFixture {
protected:
    void SetUp() override {
        UIPanelFixture::SetUp();
        root = &ui().CreateRoot("Main", 100, 999);
        vela::UIView::onPanelCreateGlobalEvent.Add(
            engine::Action<std::string>([this](std::string id) { events.push_back("created " + id); }));
        vela::UIView::onPanelDestroyGlobalEvent.Add(
            engine::Action<std::string>([this](std::string id) { events.push_back("destroyed " + id); }));
    }
    static int CanvasChildren() { return ui().uiCanvas()->transform()->childCount(); }

    vela::UIRoot* root = nullptr;
    Journal events;
};

// A panel whose build or created hooks do something of the test's choosing.
class HookPanel : public RecordingPanel {
public:
    static inline std::function<void(HookPanel&)> onCreating;
    static inline std::function<void(HookPanel&)> onCreated;
    static inline std::function<void(HookPanel&, bool)> onFocus;

protected:
    void OnCreating() override {
        if (auto hook = std::exchange(onCreating, nullptr)) hook(*this);
    }
    void OnCreated() override {
        RecordingPanel::OnCreated();
        if (auto hook = std::exchange(onCreated, nullptr)) hook(*this);
    }
    void OnFocusChanged(bool got) override {
        RecordingPanel::OnFocusChanged(got);
        if (onFocus) onFocus(*this, got);
    }
};

// The old panel closes with its 0.3 s close animation; the game opens a new
// panel under the same id; what the old one then asks for itself (a timer of
// its own, say) must not reach the new one.
TEST_F(UIPanelLifetimeTest, AClosingPanelsRequestsNeverReachTheNewPanelOfItsId) {
    struct Case {
        const char* name;
        std::function<void(vela::UIPanel&)> request;
    } cases[] = {
        {"CloseSelf", [](vela::UIPanel& p) { p.CloseSelf(nullptr); }},
        {"DestroySelf", [](vela::UIPanel& p) { p.DestroySelf(); }},
        {"SetSelfVisible(false)", [](vela::UIPanel& p) { p.SetSelfVisible(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto old = Open(*root, "Shop", "Test/Animated.prefab");
        int fired = 0;
        std::function<void()> timer = [&] {
            ++fired;
            EXPECT_THROW(c.request(*old), engine::KeyNotFoundException) << "the old panel is no longer registered";
        };
        old->scheduler()->Timeout(engine::Action<>([&] { timer(); }), 0.1f);
        root->ClosePanel("Shop", nullptr);
        auto fresh = Open(*root, "Shop", "Test/Plain.prefab");
        Frames(12); // the timer fires while the old panel's close still plays
        EXPECT_EQ(fired, 1);
        ASSERT_TRUE(root->ExistPanel("Shop"));
        EXPECT_EQ(root->GetPanel("Shop"), fresh);
        EXPECT_TRUE(fresh->isAlive());
        EXPECT_EQ(fresh->showState(), UIPanelShowState::Idle);
        Frames(20);
        EXPECT_EQ(old->gameObject(), nullptr) << "the old close ended";
        EXPECT_TRUE(fresh->isAlive());
        root->DestroyPanel("Shop");
    }
}

// Destroy() called on a registered panel instead of going through its root:
// the root lets go of it, so later creates, the focus pass and the Escape key
// never meet a panel without a canvas.
TEST_F(UIPanelLifetimeTest, ADirectDestroyTakesThePanelOutOfItsRoot) {
    auto a = Open(*root, "A", "Test/Plain.prefab");
    Frames(1);
    ASSERT_TRUE(ui().IsFocusing(a));
    a->Destroy();
    EXPECT_FALSE(root->ExistPanel("A"));
    auto b = Open(*root, "B", "Test/Plain.prefab");
    EXPECT_EQ(b->canvas()->sortingOrder(), 100) << "the order of an empty root";
    Escape(); // B's Escape type closes it
    EXPECT_FALSE(root->ExistPanel("B"));
    Frames(1);
    EXPECT_FALSE(ui().IsFocusing(a));
    EXPECT_TRUE(ui().focusingPanels().empty());
    ui().DestroyAllPanels(false);
    EXPECT_EQ(CanvasChildren(), 0);
}

// OnCreating opens a panel under the same id: that one stays; the outer
// create is refused with a duplicate-key error and leaves nothing behind.
TEST_F(UIPanelLifetimeTest, ADuplicateOpenedByTheBuildHooksLeavesNoOrphan) {
    std::shared_ptr<RecordingPanel> inner;
    HookPanel::onCreating = [&](HookPanel&) { inner = Open(*root, "Dup", "Test/Plain.prefab"); };
    EXPECT_THROW(root->CreatePanel<HookPanel>("Dup", "Test/Plain.prefab"), engine::DuplicateKeyException);
    ASSERT_TRUE(inner);
    EXPECT_EQ(root->GetPanel("Dup"), inner);
    EXPECT_TRUE(inner->isAlive());
    EXPECT_EQ(CanvasChildren(), 1) << "only the inner panel's object is under the canvas";
    EXPECT_EQ(inner->gameObject()->transform()->parent(), ui().uiCanvas()->transform());
}

// A panel that closes (or destroys) itself in OnCreated: its created event
// carries its id and comes before its destroyed event.
TEST_F(UIPanelLifetimeTest, APanelEndedInItsCreatedHookIsAnnouncedFirst) {
    struct Case {
        const char* name;
        std::function<void(HookPanel&)> end;
    } cases[] = {
        {"CloseSelf", [](HookPanel& p) { p.CloseSelf(nullptr); }},
        {"DestroySelf", [](HookPanel& p) { p.DestroySelf(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        HookPanel::onCreated = c.end;
        auto panel = root->CreatePanel<HookPanel>("Brief", "Test/Plain.prefab");
        EXPECT_EQ(events, (Journal{"created Brief", "destroyed Brief"}));
        EXPECT_FALSE(root->ExistPanel("Brief"));
        EXPECT_FALSE(panel->isAlive());
        Open(*root, "Next", "Test/Plain.prefab");
        EXPECT_EQ(events.back(), "created Next") << "one created event each";
        EXPECT_EQ(events.size(), 3u);
        root->DestroyPanel("Next");
    }
}

// In one focus pass, the panel that loses the focus destroys a panel that
// was to gain it: the destroyed panel neither hears of it nor stays listed.
TEST_F(UIPanelLifetimeTest, APanelDestroyedInTheFocusPassGetsNoFocus) {
    auto below = root->CreatePanel<HookPanel>("Below", "Test/Plain.prefab");
    below->panelBehaviour()->m_GetFocusType = vela::UIPanelGetFocusType::GetWithOthers;
    auto top = root->CreatePanel<HookPanel>("Top", "Test/Plain.prefab");
    top->panelBehaviour()->m_GetFocusType = vela::UIPanelGetFocusType::Get;
    Frames(1);
    ASSERT_TRUE(ui().IsFocusing(top));
    auto lower = Open(*root, "Lower", "Test/Plain.prefab");
    lower->panelBehaviour()->m_GetFocusType = vela::UIPanelGetFocusType::GetWithOthers;
    lower->canvas()->SetSortingOrder(50); // below both, so it is to gain the focus when Top goes
    // Top loses the focus when it is hidden; its hook destroys Lower directly.
    HookPanel::onFocus = [&](HookPanel& p, bool got) {
        if (&p == top.get() && !got && lower->isAlive()) lower->Destroy();
    };
    root->SetPanelVisible("Top", false);
    TakeJournal();
    Frames(1);
    HookPanel::onFocus = nullptr;
    const Journal j = TakeJournal();
    EXPECT_EQ(std::count(j.begin(), j.end(), "Lower.focus"), 0) << "no focus for a destroyed panel";
    EXPECT_FALSE(ui().IsFocusing(lower));
    EXPECT_TRUE(ui().IsFocusing(below));
    for (auto& p : ui().focusingPanels()) EXPECT_TRUE(p->isAlive());
}

} // namespace
