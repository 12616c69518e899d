// The manager's frame hook: the Escape key goes to the topmost visible panel
// that checks it, and the focus pass hands the focus from the top down.
#include "UIPanelFixture.h"

namespace {

using vela::UIPanelEscPressEventType;
using vela::UIPanelGetFocusType;
using vela::UIPanelShowState;
using Journal = std::vector<std::string>;

class UIFocusAndEscapeTest : public vela::test::UIPanelFixture {
protected:
    void SetUp() override {
        UIPanelFixture::SetUp();
        root = &ui().CreateRoot("Main", 100, 999);
    }
    std::shared_ptr<vela::test::RecordingPanel> OpenWith(const std::string& id, UIPanelGetFocusType focus,
                                                         UIPanelEscPressEventType esc) {
        auto panel = Open(*root, id, "Test/Plain.prefab");
        panel->panelBehaviour()->m_GetFocusType = focus;
        panel->panelBehaviour()->m_EscPressEventType = esc;
        return panel;
    }
    std::vector<std::string> FocusedIds() const {
        std::vector<std::string> ids;
        for (auto& p : ui().focusingPanels()) ids.push_back(p->panelId());
        return ids;
    }
    vela::UIRoot* root = nullptr;
};

TEST_F(UIFocusAndEscapeTest, TheFocusGoesFromTheTopDownByFocusType) {
    // Opened bottom first: D, C, B, A; from the top: GetWithOthers, DontGet, Get, Get.
    auto d = OpenWith("D", UIPanelGetFocusType::Get, UIPanelEscPressEventType::DontCheck);
    auto c = OpenWith("C", UIPanelGetFocusType::Get, UIPanelEscPressEventType::DontCheck);
    auto b = OpenWith("B", UIPanelGetFocusType::DontGet, UIPanelEscPressEventType::DontCheck);
    auto a = OpenWith("A", UIPanelGetFocusType::GetWithOthers, UIPanelEscPressEventType::DontCheck);
    EXPECT_TRUE(TakeJournal().size() == 4u); // the created hooks; no focus before the pass
    Frames(1);
    EXPECT_EQ(FocusedIds(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(TakeJournal(), (Journal{"A.focus", "C.focus"}));
    EXPECT_TRUE(a->isFocusing() && c->isFocusing());
    EXPECT_FALSE(b->isFocusing() || d->isFocusing());
    EXPECT_TRUE(ui().IsFocusing(a));

    // Hidden through its root, C hands the focus to D in the next frame.
    root->SetPanelVisible("C", false);
    EXPECT_TRUE(c->isFocusing());
    Frames(1);
    EXPECT_EQ(TakeJournal(), (Journal{"C.hidden", "C.unfocus", "D.focus"}));
    EXPECT_EQ(FocusedIds(), (std::vector<std::string>{"A", "D"}));

    // Its own SetVisible changes no focus until something marks it out of date.
    c->SetVisible(true);
    Frames(2);
    EXPECT_EQ(TakeJournal(), (Journal{"C.shown"}));
    ui().SetFocusDirty();
    Frames(1);
    EXPECT_EQ(TakeJournal(), (Journal{"D.unfocus", "C.focus"}));

    // A panel destroyed since the last pass leaves without a focus hook.
    root->DestroyPanel("A");
    Frames(1);
    EXPECT_EQ(TakeJournal(), (Journal{"A.destroying", "A.destroyed"}));
    EXPECT_EQ(FocusedIds(), (std::vector<std::string>{"C"}));
}

TEST_F(UIFocusAndEscapeTest, EscapeGoesToTheTopmostVisiblePanelThatChecksIt) {
    auto bottom = OpenWith("Bottom", UIPanelGetFocusType::Get, UIPanelEscPressEventType::Custom);
    auto middle = OpenWith("Middle", UIPanelGetFocusType::Get, UIPanelEscPressEventType::DontRespone);
    auto top = OpenWith("Top", UIPanelGetFocusType::Get, UIPanelEscPressEventType::DontCheck);
    Frames(1);
    TakeJournal();

    // Top is passed over; Middle swallows the key, so Bottom hears nothing.
    Escape();
    EXPECT_EQ(TakeJournal(), Journal{});
    EXPECT_TRUE(root->ExistPanel("Middle"));

    // Middle hidden: the key reaches Bottom.
    root->SetPanelVisible("Middle", false);
    Frames(1);
    TakeJournal();
    Escape();
    EXPECT_EQ(TakeJournal(), (Journal{"Bottom.escape"}));

    // A busy topmost panel stops the key, and the focus pass waits for the next frame.
    bottom->panelBehaviour()->m_EscPressEventType = UIPanelEscPressEventType::CloseSelf;
    middle->SetVisible(true);
    middle->panelBehaviour()->m_EscPressEventType = UIPanelEscPressEventType::CloseSelf;
    middle->ForceShowState(UIPanelShowState::Refreshing);
    ui().SetFocusDirty();
    Escape();
    EXPECT_TRUE(root->ExistPanel("Middle"));
    EXPECT_TRUE(root->ExistPanel("Bottom"));
    EXPECT_TRUE(ui().isFocusDirty());
    Frames(1);
    EXPECT_FALSE(ui().isFocusDirty());

    // Idle again, Middle closes itself on Escape; with only DontCheck left nothing happens.
    middle->ForceShowState(UIPanelShowState::Idle);
    Escape();
    EXPECT_FALSE(root->ExistPanel("Middle"));
    root->DestroyPanel("Bottom");
    Escape();
    EXPECT_TRUE(root->ExistPanel("Top"));
    EXPECT_EQ(top->showState(), UIPanelShowState::Idle);
}

TEST_F(UIFocusAndEscapeTest, EscapeDestroysADestroySelfPanelAndTheFocusComesBack) {
    auto below = OpenWith("Below", UIPanelGetFocusType::Get, UIPanelEscPressEventType::DontRespone);
    OpenWith("Dialog", UIPanelGetFocusType::Get, UIPanelEscPressEventType::DestorySelf);
    Frames(1);
    EXPECT_EQ(TakeJournal(), (Journal{"Below.created", "Dialog.created", "Dialog.focus"}));
    Escape();
    EXPECT_FALSE(root->ExistPanel("Dialog"));
    Frames(1);
    EXPECT_EQ(TakeJournal(), (Journal{"Dialog.destroying", "Dialog.destroyed", "Below.focus"}));
    EXPECT_TRUE(below->isFocusing());
    EXPECT_EQ(ui().GetTopestPanel(), below);
}

} // namespace
