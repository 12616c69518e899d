/*
 * Plays simulated pointer, scroll and key input into a small UI scene and checks which handler
 * gets which event, in what order and with what data. Tests queue input through Input, run frames
 * so that it is worked through, then read the results. The list's and the item's recorders write
 * to one journal, so a comparison also covers the order between the two objects. Take empties it
 * between steps.
 */
#include "UiTestScene.h"

#include "engine/core/Time.h"
#include "engine/ui/controls/Button.h"

namespace {

using engine::Input;
using engine::Vector2;
using uitest::DragRecorder;
using uitest::kCentre;
using uitest::PointerRecorder;

// A list (drag handler) holding an item (pointer handler) with a graphic
// child "Label": events over the label go to the nearest handler above it.
class PointerEventsTest : public uitest::UiScene {
protected:
    void SetUp() override {
        UiScene::SetUp();
        auto canvas = MakeCanvas("Canvas");
        auto list = MakeImage("List", canvas->transform(), {0, 0}, {600, 600});
        auto item = MakeImage("Item", list->transform(), {0, 0}, {400, 200});
        label = MakeImage("Label", item->transform(), {0, 0}, {300, 100});
        dragRecorder = list->gameObject()->AddComponent<DragRecorder>();
        dragRecorder->journal = &journal;
        pointerRecorder = item->gameObject()->AddComponent<PointerRecorder>();
        pointerRecorder->journal = &journal;
        Frames(1);
        journal.clear();
    }
    // Swaps in an empty vector and returns the old contents. The member itself stays where it is,
    // so the recorders' pointers to it remain good.
    std::vector<std::string> Take() { return std::exchange(journal, {}); }

    std::vector<std::string> journal;
    std::shared_ptr<engine::Image> label;
    std::shared_ptr<DragRecorder> dragRecorder;
    std::shared_ptr<PointerRecorder> pointerRecorder;
};

TEST_F(PointerEventsTest, ClickOrDragDecidedByTheThreshold) {
    struct Case {
        const char* name;
        int threshold;
        float move; // pixels the pointer moves right while pressed
        std::vector<std::string> expected;
    } cases[] = {
        // The pointer jumps onto the item with the press: the press is
        // handled first, then the movement (enter).
        {"no movement: a click", 10, 0,
         {"Item.down", "List.potential", "Item.enter", "Item.up", "Item.click"}},
        {"below the threshold: still a click, no drag", 10, 9,
         {"Item.down", "List.potential", "Item.enter", "Item.up", "Item.click"}},
        {"at the threshold: a drag, the press is let go without a click", 10, 10,
         {"Item.down", "List.potential", "Item.enter", "List.begin", "Item.up", "List.drag", "List.end"}},
        {"a larger threshold makes the same move a click", 20, 15,
         {"Item.down", "List.potential", "Item.enter", "Item.up", "Item.click"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        eventSystem->SetPixelDragThreshold(c.threshold);
        // The previous case leaves the pointer over the item. Without this move, and the Take that
        // drops the events it causes, the next case would lack Item.enter.
        Input::SimulatePointerMove({5, 5}); // away from everything
        Frames(1);
        Take();
        std::vector<Vector2> path{kCentre};
        if (c.move > 0) path.push_back(kCentre + Vector2{c.move, 0});
        Input::SimulateDrag(path);
        // Each point of the path takes a frame and the release one more: one point needs 2 frames,
        // two points need 3.
        Frames(static_cast<int>(path.size()) + 1);
        EXPECT_EQ(Take(), c.expected);
    }
}

TEST_F(PointerEventsTest, DragEventsCarryPositionsDeltasAndPressPosition) {
    Input::SimulateDrag({kCentre, kCentre + Vector2{30, 0}, kCentre + Vector2{30, -40}});
    Frames(4);
    ASSERT_EQ(dragRecorder->drags.size(), 4u); // begin, drag, drag, end
    auto& begin = dragRecorder->drags[0];
    // The drag begins in the frame of the first move, so position is already 30 to the right while
    // pressPosition still holds the point of the press.
    EXPECT_EQ(begin.pressPosition, kCentre);
    EXPECT_EQ(begin.position, kCentre + Vector2(30, 0));
    EXPECT_EQ(begin.button, engine::PointerButton::Left);
    auto& second = dragRecorder->drags[2];
    // The step from the previous point, not the whole way from the press.
    EXPECT_EQ(second.delta, Vector2(0, -40));
    EXPECT_TRUE(second.dragging);
    auto& end = dragRecorder->drags[3];
    EXPECT_EQ(end.position, kCentre + Vector2(30, -40));
    EXPECT_EQ(end.pointerDrag, dragRecorder->gameObject());
}

TEST_F(PointerEventsTest, EnterAndExitFollowThePointerAlongTheHierarchy) {
    auto listPointer = dragRecorder->gameObject()->AddComponent<PointerRecorder>();
    // Without a pointer recorder on the list its enter and exit would leave no trace in the
    // journal.
    listPointer->journal = &journal;
    struct Step {
        const char* name;
        Vector2 to;
        std::vector<std::string> expected;
    } steps[] = {
        {"onto the label: every object up to the top is entered", kCentre, {"Item.enter", "List.enter"}},
        {"within the item: nothing new", kCentre + Vector2{180, 0}, {}},
        {"off the item but inside the list: only the item is left", kCentre + Vector2{250, 0}, {"Item.exit"}},
        {"off everything", {5, 5}, {"List.exit"}},
    };
    // The order of the steps matters, as each starts where the last one left the pointer. From the
    // centre the label reaches 150 sideways, the item 200 and the list 300, so 180 is past the
    // label but in the item, and 250 is in the list alone.
    for (auto& s : steps) {
        SCOPED_TRACE(s.name);
        Input::SimulatePointerMove(s.to);
        Frames(1);
        EXPECT_EQ(Take(), s.expected);
    }
}

TEST_F(PointerEventsTest, ScrollGoesToTheNearestScrollHandlerWithTheDelta) {
    Input::SimulateScroll(kCentre, {0, -2});
    Frames(1);
    // The scroll passes the item and climbs to the list. Item.enter comes with it because the
    // scroll also puts the pointer at the centre.
    EXPECT_EQ(Take(), (std::vector<std::string>{"Item.enter", "List.scroll"}));
    ASSERT_EQ(dragRecorder->drags.size(), 1u);
    EXPECT_EQ(dragRecorder->drags[0].scrollDelta, Vector2(0, -2));
}

TEST_F(PointerEventsTest, ButtonClickedThroughTheEventSystemRespectsInteractable) {
    // Placed on the label, the button is nearer than the item's recorder, which therefore sees no
    // press or click. Potential drag and enter events still go further up.
    auto button = label->gameObject()->AddComponent<engine::Button>();
    int clicks = 0;
    button->onClick().AddListener(engine::Action<>([&] { ++clicks; }));
    Input::SimulateClick(kCentre);
    Frames(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"List.potential", "Item.enter"}))
        << "the button takes the press and the click";

    button->SetInteractable(false);
    Input::SimulateClick(kCentre);
    Frames(1);
    EXPECT_EQ(clicks, 1);

    // Switched back on first, or the unchanged count would say nothing about the right button.
    button->SetInteractable(true);
    Input::SimulateClick(kCentre, engine::PointerButton::Right);
    Frames(1);
    EXPECT_EQ(clicks, 1) << "only the left button clicks";
}

TEST_F(PointerEventsTest, QuickSecondClickCountsAsDoubleClick) {
    Input::SimulateClick(kCentre);
    Input::SimulateClick(kCentre);
    Frames(2);
    EXPECT_EQ(pointerRecorder->lastClick.clickCount, 2);
    engine::Engine::Instance().RunFrames(1, 1.0);
    Input::SimulateClick(kCentre);
    Frames(1);
    EXPECT_EQ(pointerRecorder->lastClick.clickCount, 1);
}

TEST_F(PointerEventsTest, InputQueuedInsideAFrameWaitsForTheNext) {
    Input::SimulateKeyDown(engine::KeyCode::Escape);
    EXPECT_FALSE(Input::GetKeyDown(engine::KeyCode::Escape));
    Frames(1);
    EXPECT_TRUE(Input::GetKeyDown(engine::KeyCode::Escape));
    EXPECT_FALSE(Input::GetKeyUp(engine::KeyCode::Escape));
    // The test queues no key-up: SimulateKeyDown alone gives the press in one frame and the
    // release in the next.
    Frames(1);
    EXPECT_FALSE(Input::GetKeyDown(engine::KeyCode::Escape));
    EXPECT_TRUE(Input::GetKeyUp(engine::KeyCode::Escape));
    Frames(1);
    EXPECT_FALSE(Input::GetKeyUp(engine::KeyCode::Escape));
}

} // namespace
