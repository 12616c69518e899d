/*
 * Drives simulated pointer and drag gestures at a card and checks which callbacks the two listener
 * components raise, in what order and with what event data. Simulated input takes effect only as
 * frames run, so a test subscribes, simulates, runs frames and then compares. Callbacks made by
 * Note add a name to journal and a copy of the event to seen, so both vectors match index for
 * index until Take empties them.
 */
#include "FrameworkUiFixture.h"

#include "engine/core/Object.h"
#include "framework/ui/DragEventListener.h"
#include "framework/ui/PointerEventListener.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using engine::Input;
using engine::PointerEventData;
using engine::Vector2;
using vela::DragEventListener;
using vela::PointerEventListener;

// Half of the fixture's 1080 x 1920 screen, so a press here lands on the middle of the card and of
// its label.
constexpr Vector2 kCentre{540, 960};
using DataCallback = engine::Action<PointerEventData&>;

// A card (an image, 400 x 400 at the screen's centre) with a label child that
// takes the hits; the listeners sit on the card.
class EventListenersTest : public vela::test::FrameworkUiFixture {
protected:
    void SetUp() override {
        FrameworkUiFixture::SetUp();
        auto canvas = MakeCanvas();
        card = MakeRect("Card", canvas->transform(), {0, 0}, {400, 400})->gameObject();
        card->AddComponent<engine::Image>();
        MakeRect("Label", card->transform(), {0, 0}, {200, 100})->gameObject()->AddComponent<engine::Image>();
        // Parks the pointer outside the card, which spans 340 to 740 across and 760 to 1160 up, so
        // that a later "enter" comes from the test's own move.
        Input::SimulatePointerMove({5, 5});
        Frames(1);
    }

    DataCallback Note(std::string what) {
        // The name is captured by value because the callback outlives this call. The event is
        // stored as a copy, so later changes to it during the gesture do not alter what was
        // recorded.
        return DataCallback([this, what](PointerEventData& d) {
            journal.push_back(what);
            seen.push_back(d);
        });
    }
    void SubscribeAll(PointerEventListener& l) {
        l.onInitializePotentialDrag.Add(Note("potential"));
        l.onPointerClick.Add(Note("click"));
        l.onPointerDown.Add(Note("down"));
        l.onPointerEnter.Add(Note("enter"));
        l.onPointerExit.Add(Note("exit"));
        l.onPointerUp.Add(Note("up"));
    }
    void SubscribeAll(DragEventListener& l) {
        l.onBeginDrag.Add(Note("begin"));
        l.onDrag.Add(Note("drag"));
        l.onEndDrag.Add(Note("end"));
    }
    std::vector<std::string> Take() {
        // Both vectors are emptied together to keep their indices in step. References into seen
        // are invalid afterwards.
        seen.clear();
        return std::exchange(journal, {});
    }

    std::shared_ptr<engine::GameObject> card;
    std::vector<std::string> journal;
    std::vector<PointerEventData> seen;
};

TEST_F(EventListenersTest, PointerListenerRaisesEachNotificationWithTheEventData) {
    auto listener = PointerEventListener::GetOrAdd(*card);
    // A second request must find the existing component; another listener on the card would be a
    // separate object without these subscribers.
    EXPECT_EQ(PointerEventListener::GetOrAdd(*card), listener);
    SubscribeAll(*listener);

    const Vector2 at = kCentre + Vector2{10, 20}; // over the label, which has no handler
    Input::SimulatePointerMove(at);
    Frames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"enter"}));

    Input::SimulateClick(at);
    Frames(3);
    // A press that may become a drag is reported only to objects that can be
    // dragged (see the next tests).
    EXPECT_EQ(journal, (std::vector<std::string>{"down", "up", "click"}));
    // Stops the test here on a wrong count, since back() on an empty vector is undefined.
    ASSERT_EQ(seen.size(), 3u);
    const PointerEventData& click = seen.back();
    EXPECT_EQ(click.position, at);
    EXPECT_EQ(click.pressPosition, at);
    EXPECT_EQ(click.button, engine::PointerButton::Left);
    EXPECT_EQ(click.pointerPress, card);
    Take();

    Input::SimulatePointerMove({5, 5});
    Frames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"exit"}));
}

TEST_F(EventListenersTest, ARemovedCallbackIsNotCalledAndTheOthersStay) {
    auto listener = PointerEventListener::GetOrAdd(*card);
    // Kept in a variable because Remove needs the same callback that was added.
    auto first = Note("first");
    listener->onPointerClick.Add(first);
    listener->onPointerClick.Add(Note("second"));
    EXPECT_TRUE(listener->onPointerClick.Remove(first));
    EXPECT_FALSE(listener->onPointerClick.Remove(first));

    Input::SimulateClick(kCentre);
    Frames(3);
    EXPECT_EQ(journal, (std::vector<std::string>{"second"}));
}

TEST_F(EventListenersTest, DragListenerRaisesBeginDragAndEndWithPositions) {
    auto listener = DragEventListener::GetOrAdd(*card);
    EXPECT_EQ(DragEventListener::GetOrAdd(*card), listener);
    SubscribeAll(*listener);

    // Three points and the release take four frames. The first move of 30 pixels already starts
    // the drag, so it gives both "begin" and a "drag"; the second goes from (30, 0) to (30, -40),
    // hence the delta (0, -40) in seen[2].
    Input::SimulateDrag({kCentre, kCentre + Vector2{30, 0}, kCentre + Vector2{30, -40}});
    Frames(4);
    EXPECT_EQ(journal, (std::vector<std::string>{"begin", "drag", "drag", "end"}));
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].pressPosition, kCentre);
    EXPECT_TRUE(seen[1].dragging);
    EXPECT_EQ(seen[2].delta, Vector2(0, -40));
    EXPECT_EQ(seen[3].position, kCentre + Vector2(30, -40));
    EXPECT_EQ(seen[3].pointerDrag, card);
}

TEST_F(EventListenersTest, BothListenersOnOneObjectShareTheGesture) {
    SubscribeAll(*PointerEventListener::GetOrAdd(*card));
    SubscribeAll(*DragEventListener::GetOrAdd(*card));
    // The pointer jumps from its parking place onto the card with the press itself, which is why
    // "enter" appears after "down" here. The move of 50 pixels stays over the card, as the click
    // needs.
    Input::SimulateDrag({kCentre, kCentre + Vector2{50, 0}});
    Frames(3);
    // The object that took the press also drags, so the release over it is a click.
    EXPECT_EQ(journal,
              (std::vector<std::string>{"down", "potential", "enter", "begin", "drag", "up", "click", "end"}));
}

TEST_F(EventListenersTest, ADestroyedListenerDropsItsSubscribersAndRaisesNothing) {
    auto pointer = PointerEventListener::GetOrAdd(*card);
    auto drag = DragEventListener::GetOrAdd(*card);
    SubscribeAll(*pointer);
    SubscribeAll(*drag);
    // The local shared pointers keep both components alive after Destroy, so they can still be
    // called below. The direct calls come before a frame has run: the listeners must be silent
    // from Destroy on.
    engine::Object::Destroy(pointer);
    engine::Object::Destroy(drag);
    // Destroyed but still referenced: a late notification raises nothing.
    PointerEventData late;
    pointer->OnPointerClick(late);
    drag->OnDrag(late);
    EXPECT_TRUE(journal.empty());

    Frames(1);
    for (auto* list : {&pointer->onInitializePotentialDrag, &pointer->onPointerClick, &pointer->onPointerDown,
                       &pointer->onPointerEnter, &pointer->onPointerExit, &pointer->onPointerUp})
        EXPECT_TRUE(list->Empty());
    for (auto* list : {&drag->onBeginDrag, &drag->onDrag, &drag->onEndDrag}) EXPECT_TRUE(list->Empty());

    // Three of the five frames go to the drag, as in the test above, and leave two for the click.
    Input::SimulateDrag({kCentre, kCentre + Vector2{50, 0}});
    Input::SimulateClick(kCentre);
    Frames(5);
    EXPECT_TRUE(journal.empty());
    // A new listener on the same object is a fresh one.
    EXPECT_NE(PointerEventListener::GetOrAdd(*card), pointer);
}

} // namespace
