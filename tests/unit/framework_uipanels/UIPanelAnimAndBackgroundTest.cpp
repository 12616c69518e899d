// Panels' open and close animations on the scaled clock, the close sequence
// (its ownership, a second close, a close during the open animation, the
// root's panels destroyed while one closes) and the background's reactions
// to real clicks through the event system.
#include "UIPanelFixture.h"

#include "framework/ui/UIBlocker.h"

#include "engine/anim/Animator.h"
#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/Time.h"
#include "engine/ui/RawImage.h"

namespace {

using vela::UIPanelAnimState;
using vela::UIPanelBgClickEventType;
using Journal = std::vector<std::string>;
using vela::test::kCentre;
using vela::test::kOutside;

class UIPanelAnimAndBackgroundTest : public vela::test::UIPanelFixture {
protected:
    void SetUp() override {
        UIPanelFixture::SetUp();
        // The base SetUp has to run first, because it installs the templates and scene objects
        // that the panels need. CreateRoot gives a reference, so the test keeps a plain pointer
        // and owns nothing.
        root = &ui().CreateRoot("Main", 100, 999);
    }
    vela::UIRoot* root = nullptr;
};

// The frames below are counted against the template's 0.3 s "close" clip. The close starts before
// any frame has run, so its wait begins with the whole clip still ahead of it.
TEST_F(UIPanelAnimAndBackgroundTest, OpenAndCloseWaitForTheirClipsOnTheScaledClock) {
    auto panel = Open(*root, "Anim", "Test/Animated.prefab");
    auto animator = panel->gameObject()->GetComponent<engine::Animator>();
    EXPECT_EQ(animator->firedTriggers(), (std::vector<std::string>{"open"}));
    // The created notification already set Idle; the open wait sets it again at its end.
    EXPECT_EQ(panel->animState(), UIPanelAnimState::Idle);

    bool finished = false;
    root->ClosePanel("Anim", engine::Action<>([&] { finished = true; }));
    EXPECT_FALSE(root->ExistPanel("Anim"));
    EXPECT_EQ(animator->firedTriggers(), (std::vector<std::string>{"open", "close"}));
    EXPECT_EQ(panel->animState(), UIPanelAnimState::Closing);

    // Paused game time holds the close.
    engine::Time::SetTimeScale(0);
    // 60 frames of 0.1 s make 6 s of unscaled time, twenty times the clip, so a wait on the
    // unscaled clock would have ended here.
    Frames(60, 0.1);
    EXPECT_EQ(panel->animState(), UIPanelAnimState::Closing);
    engine::Time::SetTimeScale(1);
    // 0.2 s of the 0.3 s clip have passed after this, and 0.4 s after the next two frames.
    // Checking short of the end and then beyond it keeps rounding out of the result.
    Frames(2, 0.1);
    EXPECT_EQ(panel->animState(), UIPanelAnimState::Closing);
    EXPECT_FALSE(finished);
    Frames(2, 0.1);
    EXPECT_EQ(panel->animState(), UIPanelAnimState::Closed);
    EXPECT_TRUE(finished);
    EXPECT_EQ(panel->gameObject(), nullptr);
    EXPECT_EQ(TakeWithoutFocus(), (Journal{"Anim.created", "Anim.destroying", "Anim.destroyed"}));
}

// No frame runs between ClosePanel and the checks, so each case has to reach Closed, call the
// callback and let go of the game object before ClosePanel returns.
TEST_F(UIPanelAnimAndBackgroundTest, WithoutAnimationTheCloseEndsInsideTheCall) {
    struct Case {
        const char* name;
        std::string templatePath;
        std::function<void(vela::UIPanelBehaviour&)> change;
    };
    const Case cases[] = {
        {"no animator", "Test/Plain.prefab", [](vela::UIPanelBehaviour&) {}},
        {"close played by the panel", "Test/Animated.prefab",
         [](vela::UIPanelBehaviour& b) { b.m_CloseAnimPlayMode = vela::UIPanelCloseAnimPlayMode::ControlBySelf; }},
        {"animator disabled", "Test/Animated.prefab",
         [](vela::UIPanelBehaviour& b) { b.GetComponent<engine::Animator>()->SetEnabled(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto panel = Open(*root, "P", c.templatePath);
        // Changed after opening, so the two animated cases still start their open as usual and the
        // change affects the close. The id "P" is free again for the next round because the close
        // has ended by then.
        c.change(*panel->panelBehaviour());
        bool finished = false;
        root->ClosePanel("P", engine::Action<>([&] { finished = true; }));
        EXPECT_TRUE(finished);
        EXPECT_EQ(panel->animState(), UIPanelAnimState::Closed);
        EXPECT_EQ(panel->gameObject(), nullptr);
    }
}

// In scaled seconds, the open starts at 0 and the close at 0.1. The 0.5 s of the open run out
// while the close is playing, and the 0.8 s of the close end at 0.9.
TEST_F(UIPanelAnimAndBackgroundTest, CloseDuringTheOpenAnimationAndASecondCloseKeepTheCloseInCharge) {
    auto panel = Open(*root, "Anim", "Test/Animated.prefab");
    // A close longer than what is left of the open (0.5 s from now).
    panel->gameObject()->GetComponent<engine::Animator>()->SetRuntimeAnimatorController(
        std::make_shared<engine::AnimatorController>("Long", std::vector<engine::AnimationClip>{{"close", 0.8f}}));
    Frames(1, 0.1);
    // A counter instead of a flag, so that a callback run twice would show as 2.
    int finished = 0;
    root->ClosePanel("Anim", engine::Action<>([&] { ++finished; }));
    // ClosePanel takes the panel out of the root at once. A second close, through the root or
    // through the panel itself, therefore finds no such id and throws, while the first one carries
    // on.
    EXPECT_THROW(root->ClosePanel("Anim", nullptr), engine::KeyNotFoundException);
    EXPECT_THROW(panel->CloseSelf(nullptr), engine::KeyNotFoundException);
    // The open wait ends during the close and leaves the close's state alone.
    Frames(6, 0.1);
    // Now 0.7 s have passed since the open and 0.6 s of the close's 0.8 s. If the open wait had
    // set Idle at its end, it would show here.
    EXPECT_EQ(panel->animState(), UIPanelAnimState::Closing);
    EXPECT_EQ(finished, 0);
    Frames(3, 0.1);
    EXPECT_EQ(panel->animState(), UIPanelAnimState::Closed);
    EXPECT_EQ(finished, 1);
    Frames(5, 0.1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(TakeWithoutFocus(), (Journal{"Anim.created", "Anim.destroying", "Anim.destroyed"}));
}

// "Closing" has left the root before the mass destroy, so DestroyAllPanels reaches just Low and
// High, in the order they were opened. The destroy hooks of "Closing" come when its own 0.3 s clip
// has ended.
TEST_F(UIPanelAnimAndBackgroundTest, DestroyingTheRootsPanelsLeavesAClosingPanelToItsClose) {
    Open(*root, "Low", "Test/Plain.prefab");
    auto closing = Open(*root, "Closing", "Test/Animated.prefab");
    Open(*root, "High", "Test/Plain.prefab");
    bool finished = false;
    root->ClosePanel("Closing", engine::Action<>([&] { finished = true; }));
    TakeJournal();
    ui().DestroyAllPanels(false);
    EXPECT_EQ(TakeWithoutFocus(), (Journal{"Low.destroying", "Low.destroyed", "High.destroying", "High.destroyed"}));
    EXPECT_EQ(root->panelDict().Count(), 0u);
    Frames(5, 0.1);
    EXPECT_TRUE(finished);
    EXPECT_EQ(TakeWithoutFocus(), (Journal{"Closing.destroying", "Closing.destroyed"}));

    // With clearUIViewGlobalEvents the views' global events are emptied first.
    Journal created;
    // The event is static and outlives the test, while the handler refers to a local list, so the
    // handler must be gone before the test returns. DestroyAllPanels(true) removes it, which is
    // why "Later" is not recorded.
    vela::UIView::onPanelCreateGlobalEvent.Add(engine::Action<std::string>([&](std::string id) { created.push_back(id); }));
    Open(*root, "Again", "Test/Plain.prefab");
    ui().DestroyAllPanels(true);
    EXPECT_TRUE(vela::UIView::onPanelCreateGlobalEvent.Empty());
    Open(*root, "Later", "Test/Plain.prefab");
    EXPECT_EQ(created, (Journal{"Again"}));
}

// The one running frame task is the wait for the open clip. Ten frames of 0.1 s go past its 0.5 s,
// so a wait that survived the destroy would have had time to act. The test's shared pointer keeps
// the panel object, whose id, root and canvas are cleared.
TEST_F(UIPanelAnimAndBackgroundTest, DestroyDuringTheOpenAnimationEndsItsWait) {
    auto panel = Open(*root, "Anim", "Test/Animated.prefab");
    auto behaviour = panel->panelBehaviour();
    EXPECT_EQ(behaviour->runningFrameTaskCount(), 1);
    root->DestroyPanel("Anim");
    Frames(10, 0.1);
    EXPECT_EQ(behaviour->runningFrameTaskCount(), 0);
    EXPECT_EQ(panel->panelId(), "");
    EXPECT_EQ(panel->parentUIRoot(), nullptr);
    EXPECT_EQ(panel->canvas(), nullptr);
}

TEST_F(UIPanelAnimAndBackgroundTest, TheBackgroundReactsToClicksAsItsTypeSays) {
    // A panel below with its own button in the middle of the screen.
    auto below = Open(*root, "Below", "Test/Plain.prefab");
    struct Case {
        UIPanelBgClickEventType type;
        Journal onClickOverBelow; // a click where only the background lies over the panel below
        bool stillOpen;
    };
    // CloseSelf and DestorySelf leave the same journal here because the Bg templates have no
    // animator, so the close ends at once.
    const Case cases[] = {
        {UIPanelBgClickEventType::PassThrough, {"Below.clicked"}, true},
        {UIPanelBgClickEventType::DontRespone, {}, true},
        {UIPanelBgClickEventType::CloseSelf, {"Top.destroying", "Top.destroyed"}, false},
        {UIPanelBgClickEventType::DestorySelf, {"Top.destroying", "Top.destroyed"}, false},
        {UIPanelBgClickEventType::Custom, {"Top.background"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // The top panel's own content is moved up, so the centre shows the panel below.
        auto top = Open(*root, "Top", "Test/Bg" + std::to_string(static_cast<int>(c.type)) + ".prefab");
        auto content = std::static_pointer_cast<engine::RectTransform>(top->rectTransform()->Find("Content"));
        // Content now covers y 1460 to 1860 on the 1920 high screen. It is clear of kCentre but
        // still fully visible, so one click can hit Top's button and another its background.
        content->SetAnchoredPosition({0, 700});
        auto blocker = top->panelBlocker();
        ASSERT_NE(blocker, nullptr);
        EXPECT_EQ(blocker->transform()->parent(), top->rectTransform());
        EXPECT_EQ(blocker->transform()->GetSiblingIndex(), 0);
        EXPECT_EQ(blocker->gameObject()->name(), "#UIBlocker#");
        EXPECT_EQ(blocker->rawImage()->color(), (engine::Color{0, 0, 0, 0.7f}));
        Frames(1);
        TakeJournal();

        // The panel's own controls are above its background.
        Click(kCentre + engine::Vector2{0, 700});
        EXPECT_EQ(TakeWithoutFocus(), (Journal{"Top.clicked"}));
        Click(kCentre);
        EXPECT_EQ(TakeWithoutFocus(), c.onClickOverBelow);
        EXPECT_EQ(root->ExistPanel("Top"), c.stillOpen);
        // Types that leave Top open need it removed here, since the next round opens the same id.
        // The frame that follows runs the focus pass, and its entries are thrown away.
        if (root->ExistPanel("Top")) root->DestroyPanel("Top");
        Frames(1);
        TakeJournal();
    }
    EXPECT_TRUE(below->isFocusing());
}

TEST_F(UIPanelAnimAndBackgroundTest, TheBackgroundActsOnlyOnAnIdlePanelThatItsRootStillHolds) {
    // A busy panel ignores its background.
    auto busy = Open(*root, "Busy", "Test/Bg3.prefab");
    busy->ForceShowState(vela::UIPanelShowState::Initing);
    Click(kOutside);
    EXPECT_TRUE(root->ExistPanel("Busy"));
    // Hidden, its background neither shows nor stops clicks.
    busy->ForceShowState(vela::UIPanelShowState::Idle);
    root->SetPanelVisible("Busy", false);
    auto below = Open(*root, "Below", "Test/Plain.prefab");
    // Opened last, Below would lie on top of Busy anyway. Order 50 puts it underneath, so the
    // click reaches its button only if the hidden background lets it through.
    below->canvas()->SetSortingOrder(50);
    Frames(1);
    TakeJournal();
    Click(kCentre);
    EXPECT_EQ(TakeWithoutFocus(), (Journal{"Below.clicked"}));
    Click(kOutside);
    EXPECT_TRUE(root->ExistPanel("Busy"));
    root->DestroyPanel("Busy");
    root->DestroyPanel("Below");

    // A second click during the close animation finds the panel gone from its root: nothing happens.
    engine::LogCapture log;
    auto closing = Open(*root, "Closing", "Test/Animated.prefab");
    closing->panelBehaviour()->m_HasBg = true;
    closing->panelBehaviour()->m_BgClickEventType = UIPanelBgClickEventType::CloseSelf;
    // The Animated template has no background and the settings are changed after opening, so the
    // background is built by this explicit call.
    closing->TrySetBackground();
    Frames(1);
    Click(kOutside);
    EXPECT_FALSE(root->ExistPanel("Closing"));
    EXPECT_EQ(closing->animState(), UIPanelAnimState::Closing);
    Click(kOutside);
    // The second click falls about 1/60 s into the 0.3 s close. Another ClosePanel would throw
    // KeyNotFoundException, so an empty list shows that the background did not try one.
    EXPECT_TRUE(log.Messages(engine::LogType::Exception).empty());
    Frames(30, 0.1);
    // The journal was last emptied after the click on Below, so the destroys of Busy and Below are
    // in it too. "Closing" has each hook once in spite of two clicks.
    EXPECT_EQ(TakeWithoutFocus(), (Journal{"Busy.destroying", "Busy.destroyed", "Below.destroying", "Below.destroyed",
                                      "Closing.created", "Closing.destroying", "Closing.destroyed"}));
}

TEST_F(UIPanelAnimAndBackgroundTest, APanelWithoutBackgroundHasNoBlocker) {
    auto panel = Open(*root, "Plain", "Test/Plain.prefab");
    EXPECT_EQ(panel->panelBlocker(), nullptr);
    // The child is looked up by name as well, so a blocker that was created but not remembered by
    // the panel would be noticed.
    EXPECT_EQ(panel->rectTransform()->Find("#UIBlocker#"), nullptr);
    root->DestroyPanel("Plain");
    EXPECT_EQ(panel->gameObject(), nullptr);
}

} // namespace

namespace {

// 9 lies outside the values 0 to 4 that the templates use. The blocker is still created under the
// panel but left inactive, and it goes away together with the panel.
TEST_F(UIPanelAnimAndBackgroundTest, AClickTypeOutsideTheKindsShowsNoBackgroundAndLeavesNothing) {
    auto panel = Open(*root, "Odd", "Test/Plain.prefab");
    panel->panelBehaviour()->m_HasBg = true;
    panel->panelBehaviour()->m_BgClickEventType = static_cast<UIPanelBgClickEventType>(9);
    panel->TrySetBackground();
    auto blocker = panel->panelBlocker();
    ASSERT_NE(blocker, nullptr);
    EXPECT_FALSE(blocker->gameObject()->activeSelf());
    EXPECT_EQ(blocker->transform()->parent(), panel->rectTransform());
    root->DestroyPanel("Odd");
    Frames(1);
    // The shared pointer still holds the C++ object, so IsAlive is what tells that the engine
    // object is gone.
    EXPECT_FALSE(blocker->IsAlive());
}

} // namespace
