// Roots: sorting orders and places of new panels, failed creates, ids that
// are not registered, and the component lookups with their codes.
#include "UIPanelFixture.h"

#include "engine/core/Debug.h"
#include "engine/core/Errors.h"

#include <limits>

namespace {

using vela::FindCompErrorCode;
using vela::test::RecordingPanel;

// The helpers read what places a panel in front of or behind others: its canvas's sorting order
// and its index under the shared UI canvas. Panels of different roots are siblings there, so
// CanvasChildren is not a count for one root.
class UIRootTest : public vela::test::UIPanelFixture {
protected:
    static int OrderOf(const std::shared_ptr<vela::UIPanel>& p) { return p->canvas()->sortingOrder(); }
    static int SiblingOf(const std::shared_ptr<vela::UIPanel>& p) { return p->gameObject()->transform()->GetSiblingIndex(); }
    static int CanvasChildren() { return ui().uiCanvas()->transform()->childCount(); }
};

TEST_F(UIRootTest, NewPanelsGoAboveTheTopPanelByItsThicknessAndAmongSiblingsByOrder) {
    auto& root = ui().CreateRoot("Main", 100, 999);
    auto a = Open(root, "A", "Test/Plain.prefab");
    auto b = Open(root, "B", "Test/Plain.prefab");
    auto c = Open(root, "C", "Test/Plain.prefab");
    // The first panel takes the root's start order, and a later one takes the top panel's order
    // plus that panel's thickness plus 1. The steps of 11 mean a thickness of 10 here: 100, then
    // 100 + 10 + 1 = 111, then 122.
    EXPECT_EQ(OrderOf(a), 100);
    EXPECT_EQ(OrderOf(b), 111);
    EXPECT_EQ(OrderOf(c), 122);
    EXPECT_EQ(a->canvas()->sortingLayerName(), "UI");
    EXPECT_TRUE(a->canvas()->overrideSorting());
    EXPECT_EQ(a->gameObject()->transform()->parent(), ui().uiCanvas()->transform());

    // Closing a panel below the top does not lower the next order; closing the top does.
    root.ClosePanel("B", nullptr);
    // C at 122 is still the top, so B's old order is not filled again and D gets 133. Once D and C
    // are gone, A at 100 is the top and E gets 111.
    EXPECT_EQ(OrderOf(Open(root, "D", "Test/Plain.prefab")), 133);
    root.DestroyPanel("D");
    root.DestroyPanel("C");
    EXPECT_EQ(OrderOf(Open(root, "E", "Test/Plain.prefab")), 111);

    // A thickness of 0 leaves no free order above the panel.
    root.GetPanel("E")->panelBehaviour()->m_Thickness = 0;
    // E is the top at 111 and now has thickness 0, so the next order is 111 + 0 + 1 = 112.
    EXPECT_EQ(OrderOf(Open(root, "F", "Test/Plain.prefab")), 112);

    // A panel of another root with an equal order goes in front of the one there.
    auto& other = ui().CreateRoot("Other", 111, 199);
    auto g = Open(other, "G", "Test/Plain.prefab");
    // The order is worked out from the panel's own root, so G takes the start order 111 although E
    // already has it. By order the siblings are then A 100, G 111, E 111 and F 112, and the tie
    // places G at index 1, before E.
    EXPECT_EQ(OrderOf(g), 111);
    EXPECT_EQ(SiblingOf(a), 0);
    EXPECT_EQ(SiblingOf(g), 1);
    EXPECT_EQ(SiblingOf(root.GetPanel("E")), 2);

    // An emptied root starts again at startOrder.
    for (auto id : {"A", "E", "F"}) root.DestroyPanel(id);
    // G still lives at 111 in the other root, which has no effect on the order H gets in this one.
    EXPECT_EQ(OrderOf(Open(root, "H", "Test/Plain.prefab")), 100);
}

TEST_F(UIRootTest, OrdersPastTheEndOrderAreWarnedAndOrdersPastTheIntegerRangeRefused) {
    // The end order is a soft limit. B at 111 stays below 115 and is silent, while C at 122 is
    // past it, is warned about and is still created with that order.
    auto& root = ui().CreateRoot("Main", 100, 115);
    Open(root, "A", "Test/Plain.prefab");
    engine::LogCapture log;
    Open(root, "B", "Test/Plain.prefab");
    EXPECT_FALSE(log.Contains(engine::LogType::Warning, "passes the root's end order"));
    auto c = Open(root, "C", "Test/Plain.prefab");
    EXPECT_EQ(c->canvas()->sortingOrder(), 122);
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "UIRoot \"Main\": sorting order 122 passes the root's end order 115"));

    // Here the limit is hard. Top sits at the 32-bit maximum minus 5, and the next order would be
    // 11 higher, which the type cannot hold. The create throws instead of wrapping to a negative
    // order, and the id stays free.
    auto& high = ui().CreateRoot("High", std::numeric_limits<int32_t>::max() - 5, std::numeric_limits<int32_t>::max());
    Open(high, "Top", "Test/Plain.prefab");
    EXPECT_THROW(Open(high, "Over", "Test/Plain.prefab"), engine::InvalidOperationException);
    EXPECT_FALSE(high.ExistPanel("Over"));
}

// Makes a create fail in the panel's own hook, with a template that is otherwise good. It also
// serves as a class that no registered panel has, for the typed lookups further down.
class ThrowingOnCreated : public RecordingPanel {
protected:
    void OnCreated() override { throw engine::InvalidOperationException("no data for the panel"); }
};

TEST_F(UIRootTest, AFailedCreateLeavesNothingRegisteredAndNothingBehind) {
    auto& root = ui().CreateRoot("Main", 100, 999);
    Open(root, "A", "Test/Plain.prefab");
    // The baseline is taken with A already open, so the later comparisons notice both a leftover
    // object and the loss of A's own.
    const int children = CanvasChildren();

    struct Case {
        const char* name;
        std::function<void()> create;
        const char* id;
    };
    const Case cases[] = {
        {"template without a view behaviour", [&] { Open(root, "X", "Test/NoBehaviour.prefab"); }, "X"},
        {"widget template as a panel", [&] { Open(root, "W", "Test/Widget.prefab"); }, "W"},
        {"missing template", [&] { Open(root, "M", "Test/Missing.prefab"); }, "M"},
        {"created hook fails", [&] { root.CreatePanel<ThrowingOnCreated>("T", "Test/Plain.prefab"); }, "T"},
        {"duplicate id", [&] { Open(root, "A", "Test/Plain.prefab"); }, "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases fail for different reasons and need not share an exception type, so any
        // exception is accepted here. The type for a duplicate id is checked after the loop.
        EXPECT_ANY_THROW(c.create());
        // Lets a frame pass before counting, so that an object whose destruction waits for the end
        // of the frame is not counted.
        Frames(1);
        EXPECT_EQ(CanvasChildren(), children);
        // The one entry is A. In the duplicate case this also shows that the refused create did
        // not remove the panel that already had the id.
        EXPECT_EQ(root.panelDict().Count(), 1u);
    }
    EXPECT_THROW(Open(root, "A", "Test/Plain.prefab"), engine::DuplicateKeyException);
    // The focus pass never meets a half-made panel.
    Frames(1);
    // Asserted rather than expected, because the next line reads the first element.
    ASSERT_EQ(ui().focusingPanels().size(), 1u);
    EXPECT_EQ(ui().focusingPanels()[0], root.GetPanel("A"));
}

TEST_F(UIRootTest, IdsThatAreNotRegisteredAreCallerErrorsThatChangeNothing) {
    auto& root = ui().CreateRoot("Main", 100, 999);
    auto a = Open(root, "A", "Test/Plain.prefab");
    // The id alone makes it a duplicate; the different order range does not matter.
    EXPECT_THROW(ui().CreateRoot("Main", 0, 10), engine::DuplicateKeyException);
    EXPECT_THROW(ui().GetRoot("Nope"), engine::KeyNotFoundException);
    EXPECT_FALSE(ui().ExistRoot("Nope"));
    EXPECT_THROW(root.GetPanel("Nope"), engine::KeyNotFoundException);
    EXPECT_THROW(root.ClosePanel("Nope", nullptr), engine::KeyNotFoundException);
    EXPECT_THROW(root.DestroyPanel("Nope"), engine::KeyNotFoundException);
    EXPECT_THROW(root.SetPanelVisible("Nope", false), engine::KeyNotFoundException);
    // The typed lookup has two different answers for a miss: an unknown id throws, while a known
    // id whose panel is of another class gives null. Callers therefore still have to check the
    // result for null.
    EXPECT_THROW(root.GetPanel<ThrowingOnCreated>("Nope"), engine::KeyNotFoundException);
    // A registered panel of another class reads as none.
    EXPECT_EQ(root.GetPanel<ThrowingOnCreated>("A"), nullptr);
    EXPECT_EQ(root.GetPanel<RecordingPanel>("A"), a);
    EXPECT_TRUE(root.ExistPanel("A"));
    // The refused close and hide calls above have left A's state alone.
    EXPECT_EQ(a->showState(), vela::UIPanelShowState::Idle);
}

TEST_F(UIRootTest, IdLessFormsUseTheClassNameWithoutNamespace) {
    auto& root = ui().CreateRoot("Main", 100, 999);
    // Without an id, the class name becomes both the panel's id and its object's name. Two panels
    // of one class created this way in the same root would therefore clash as duplicates.
    auto panel = root.CreatePanel<RecordingPanel>("Test/Plain.prefab");
    EXPECT_EQ(panel->panelId(), "RecordingPanel");
    EXPECT_EQ(panel->gameObject()->name(), "RecordingPanel");
    EXPECT_TRUE(root.ExistPanel<RecordingPanel>());
    EXPECT_EQ(root.GetPanel<RecordingPanel>(), panel);
    // Hiding only changes the show state. The panel stays registered, so the destroy below can
    // still find it by its class.
    root.SetPanelVisible<RecordingPanel>(false);
    EXPECT_EQ(panel->showState(), vela::UIPanelShowState::Hidden);
    root.DestroyPanel<RecordingPanel>();
    EXPECT_FALSE(root.ExistPanel<RecordingPanel>());
}

TEST_F(UIRootTest, ComponentLookupsAnswerWithCodes) {
    auto& root = ui().CreateRoot("Main", 100, 999);
    auto a = Open(root, "A", "Test/Plain.prefab");
    // Gives A one child widget, without which the longer paths in the table could not tell a
    // missing widget from a view that has no widgets at all.
    auto widget = a->CreateWidget<vela::UIWidget>("W", a->rectTransform(), "Test/Widget.prefab");
    (void)widget;

    struct Case {
        std::string path;
        std::string member;
        int32_t code;
    };
    // A path is a root id, a panel id and then any widget ids, and the codes tell which part
    // failed. "Main/" has two parts with the second empty, so the panel id is reported, while
    // "Main" has one part and is too short. A has a widget but not Q, which gives the "this child"
    // code; W has no widgets, so X below it gives the "any child" code.
    const Case cases[] = {
        {"Main/A", "m_Btn", FindCompErrorCode::OK},
        {"Main/A", "m_Label_Text", FindCompErrorCode::ERROR_CAST_TYPE},        // declared, holds nothing
        {"Main/A", "m_Nothing", FindCompErrorCode::NOT_EXIST_THIS_COMPONENT},
        {"Main/A", "", FindCompErrorCode::COMP_DEFINE_IS_NULL_OR_EMPTY},
        {"Main/", "m_Btn", FindCompErrorCode::PANEL_ID_IS_NULL_OR_EMPTY},
        {"Main/B", "m_Btn", FindCompErrorCode::NOT_EXIST_THIS_PANEL},
        {"Side/A", "m_Btn", FindCompErrorCode::NOT_EXIST_THIS_ROOT},
        {"", "m_Btn", FindCompErrorCode::VIEW_PATH_IS_NULL_OR_EMPTY},
        {"Main", "m_Btn", FindCompErrorCode::VIEW_PATH_IS_TOO_SHORT},
        {"Main/A/W", "m_Btn", FindCompErrorCode::NOT_EXIST_THIS_COMPONENT}, // the widget class declares nothing
        {"Main/A/Q", "m_Btn", vela::FindWidgetErrorCode::NOT_EXIST_THIS_CHILD_WIDGET},
        {"Main/A/W/X", "m_Btn", vela::FindWidgetErrorCode::NOT_EXIST_ANY_CHILD_WIDGET},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + c.member);
        // Starts out non-null, so the check below proves that a failed lookup clears the caller's
        // pointer instead of leaving an old value in it.
        std::shared_ptr<engine::Button> button = std::make_shared<engine::Button>();
        EXPECT_EQ(ui().FindComponentByPath<engine::Button>(c.path, c.member, button), c.code);
        EXPECT_EQ(button != nullptr, c.code == FindCompErrorCode::OK);
    }
    std::shared_ptr<engine::Text> text;
    // The member exists and holds a button, but a text is asked for. The code is the same as for a
    // declared member that holds nothing, so it does not tell the two apart.
    EXPECT_EQ(ui().FindPanelComponent<engine::Text>("Main", "A", "m_Btn", text), FindCompErrorCode::ERROR_CAST_TYPE);
    EXPECT_EQ(text, nullptr);
    std::shared_ptr<engine::Button> button;
    // An empty list of widget ids does not fall back to the panel itself, although the panel has
    // an m_Btn of its own.
    EXPECT_EQ(ui().FindWidgetComponent<engine::Button>("Main", "A", {}, "m_Btn", button),
              vela::FindWidgetErrorCode::WIDGETS_ID_IS_NULL_OR_EMPTY);
    EXPECT_EQ(root.FindPanelComponent<engine::Button>("A", "m_Btn", button), FindCompErrorCode::OK);
    EXPECT_EQ(button, a->m_Btn);
}

} // namespace
