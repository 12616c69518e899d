/*
 * Drives the static canvas update registry with recording elements and compares the exact lines
 * they leave in a journal. A test registers recorders, forces one canvas update, and takes that
 * update's lines. Steps 0 to 2 form the layout pass and steps 3 and 4 the graphic pass, and each
 * pass ends with its completions. The queues belong to the registry and not to the fixture, so
 * several tests run further updates to show that nothing is left over.
 */
#include "UpdateRecorder.h"

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasUpdateRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using engine::CanvasUpdate;
using R = engine::CanvasUpdateRegistry;
using uitest::UpdateRecorder;

class CanvasUpdateRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Engine::Instance().UseManualClock(); }
    void TearDown() override { engine::Engine::Instance().Reset(); }

    // The recorder writes through a raw pointer to the fixture's journal and does not check it for
    // null, so it is set here before the element can be registered. The caller holds the
    // component, not its game object.
    std::shared_ptr<UpdateRecorder> Make(const std::string& name) {
        auto r = engine::GameObject::Create(name)->AddComponent<UpdateRecorder>();
        r->journal = &journal;
        return r;
    }
    // Runs one update synchronously and takes its lines. The exchange empties the vector but
    // leaves it at the same address, so the recorders' pointers stay valid and the next call sees
    // only its own update.
    std::vector<std::string> Update() {
        engine::Canvas::ForceUpdateCanvases();
        return std::exchange(journal, {});
    }

    std::vector<std::string> journal;
};

enum class Queue { Layout, Graphics };

bool Register(Queue q, const std::shared_ptr<UpdateRecorder>& e) {
    return q == Queue::Layout ? R::TryRegisterCanvasElementForLayoutRebuild(e)
                              : R::TryRegisterCanvasElementForGraphicRebuild(e);
}

// A host element queued for both passes registers a newcomer at some point
// of the update: during one of its steps, or in one of its completions.
TEST_F(CanvasUpdateRegistryTest, RegistrationDuringTheUpdate) {
    enum When { Step, AfterLayout, AfterGraphics };
    struct Case {
        const char* what;
        When when;
        // The completion rows leave this at its zero value, which is never read because the host's
        // step callback is set for Step rows only.
        CanvasUpdate step; // for Step
        Queue queue;
        // A refusal must also log an error, so this one flag drives two expectations.
        bool accepted;
        // A newcomer queued during step 1 still gets step 1, because the host was registered
        // earlier and the newcomer is reached behind it: New:1, New:2, then the completion.
        std::vector<std::string> thisUpdate; // the newcomer's lines
        std::vector<std::string> nextUpdate;
    } cases[] = {
        {"layout, during Prelayout: joins from there", Step, CanvasUpdate::Prelayout, Queue::Layout, true,
         {"New:0", "New:1", "New:2", "New:layout done"}, {}},
        {"layout, during Layout: joins from there", Step, CanvasUpdate::Layout, Queue::Layout, true,
         {"New:1", "New:2", "New:layout done"}, {}},
        {"layout, during PostLayout: joins from there", Step, CanvasUpdate::PostLayout, Queue::Layout, true,
         {"New:2", "New:layout done"}, {}},
        {"graphics, during Layout: rebuilt in this update's graphic pass", Step, CanvasUpdate::Layout,
         Queue::Graphics, true, {"New:3", "New:4", "New:graphics done"}, {}},
        {"graphics, during PreRender: refused", Step, CanvasUpdate::PreRender, Queue::Graphics, false, {}, {}},
        {"graphics, during LatePreRender: refused", Step, CanvasUpdate::LatePreRender, Queue::Graphics, false, {}, {}},
        {"layout, during PreRender: waits for the next update", Step, CanvasUpdate::PreRender, Queue::Layout, true,
         {}, {"New:0", "New:1", "New:2", "New:layout done"}},
        {"layout, in a layout completion: waits for the next update", AfterLayout, {}, Queue::Layout, true,
         {}, {"New:0", "New:1", "New:2", "New:layout done"}},
        {"graphics, in a layout completion: rebuilt in this update", AfterLayout, {}, Queue::Graphics, true,
         {"New:3", "New:4", "New:graphics done"}, {}},
        {"graphics, in a graphics completion: waits for the next update", AfterGraphics, {}, Queue::Graphics, true,
         {}, {"New:3", "New:4", "New:graphics done"}},
    };
    auto newcomerLines = [](const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        for (auto& l : lines)
            if (l.rfind("New:", 0) == 0) out.push_back(l);
        return out;
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto host = Make("Host");
        auto newcomer = Make("New");
        // Stays empty until the callback has run, which tells "never asked" apart from "asked and
        // refused". It also limits the newcomer to one registration per case.
        std::optional<bool> result;
        auto act = [&] {
            if (!result) result = Register(c.queue, newcomer);
        };
        // The callbacks capture this iteration's locals by reference, so the host may only be
        // updated within the same iteration.
        if (c.when == Step) host->during = [&](CanvasUpdate u) {
            if (u == c.step) act();
        };
        if (c.when == AfterLayout) host->whenLayoutComplete = act;
        if (c.when == AfterGraphics) host->whenGraphicsComplete = act;
        // Being in both queues gives the host all five steps and both completions, so each row's
        // moment does occur.
        ASSERT_TRUE(R::TryRegisterCanvasElementForLayoutRebuild(host));
        ASSERT_TRUE(R::TryRegisterCanvasElementForGraphicRebuild(host));

        // The capture has to start before the update, since the refusal is logged while the update
        // runs.
        engine::LogCapture log;
        const auto first = Update();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, c.accepted);
        EXPECT_EQ(log.Contains(engine::LogType::Error, "graphic rebuild"), !c.accepted);
        EXPECT_EQ(newcomerLines(first), c.thisUpdate);
        EXPECT_EQ(first.front(), "Host:0") << "the host was walked first";
        // Only a registration that was accepted too late for its pass shows up here. A refused one
        // is dropped, not postponed.
        EXPECT_EQ(newcomerLines(Update()), c.nextUpdate);
        EXPECT_TRUE(Update().empty()) << "each registration is rebuilt in one update";
        engine::Object::DestroyImmediate(host->gameObject());
        engine::Object::DestroyImmediate(newcomer->gameObject());
    }
}

// The expected journal is built phase by phase: step 3 for the whole round, then step 4, then the
// completions. For the order 5, 250, 17 it starts E5:3, E250:3, E17:3, E5:4.
TEST_F(CanvasUpdateRegistryTest, ElementsAreRebuiltOnceEachInRegistrationOrderUpdateAfterUpdate) {
    // Enough elements for the queue's key table to grow several times.
    std::vector<std::shared_ptr<UpdateRecorder>> all;
    for (int i = 0; i < 300; ++i) all.push_back(Make("E" + std::to_string(i)));

    struct Round {
        const char* what;
        std::vector<int> order; // indexes into `all`, in registration order
    } rounds[] = {
        {"all of them", {}},
        {"every third, backwards", {}},
        {"a few", {5, 250, 17}},
        {"all of them again", {}},
    };
    for (int i = 0; i < 300; ++i) {
        rounds[0].order.push_back(i);
        rounds[3].order.push_back(i);
    }
    // Gives 297, 294, down to 0: a hundred elements whose registration order is the reverse of
    // their creation order.
    for (int i = 297; i >= 0; i -= 3) rounds[1].order.push_back(i);

    for (auto& round : rounds) {
        SCOPED_TRACE(round.what);
        std::vector<std::string> expected;
        for (int i : round.order) {
            // From the second round on, this also shows that the update before took the element
            // out of the queue.
            EXPECT_FALSE(R::IsQueuedForGraphics(all[i].get()));
            EXPECT_TRUE(R::TryRegisterCanvasElementForGraphicRebuild(all[i]));
            expected.push_back(all[i]->name() + ":3");
        }
        // A repeated registration is refused and must neither add lines nor move the element,
        // which the journal comparison below confirms.
        for (int i : round.order) EXPECT_FALSE(R::TryRegisterCanvasElementForGraphicRebuild(all[i])) << i;
        for (int i : round.order) EXPECT_TRUE(R::IsQueuedForGraphics(all[i].get())) << i;
        for (int i : round.order) expected.push_back(all[i]->name() + ":4");
        for (int i : round.order) expected.push_back(all[i]->name() + ":graphics done");
        EXPECT_EQ(Update(), expected);
    }
}

TEST_F(CanvasUpdateRegistryTest, ElementsWithOneKeyAreOneRegistration) {
    int root = 0; // stands for a layout root that two rebuilders name
    auto first = Make("First");
    auto second = Make("Second");
    // The registry compares ElementKey, not the element's address, so these two recorders count as
    // the same entry.
    first->key = second->key = &root;
    EXPECT_TRUE(R::TryRegisterCanvasElementForLayoutRebuild(first));
    EXPECT_FALSE(R::TryRegisterCanvasElementForLayoutRebuild(second));
    EXPECT_TRUE(R::IsQueuedForLayout(second.get())) << "its key is queued";
    EXPECT_EQ(Update(), (std::vector<std::string>{"First:0", "First:1", "First:2", "First:layout done"}));
    EXPECT_TRUE(R::TryRegisterCanvasElementForLayoutRebuild(second)) << "the key is free after the update";
    EXPECT_EQ(Update(), (std::vector<std::string>{"Second:0", "Second:1", "Second:2", "Second:layout done"}));
}

TEST_F(CanvasUpdateRegistryTest, AnUnregisteredElementLeavesItsPlaceAndMayComeBackLast) {
    auto a = Make("A"), b = Make("B"), c = Make("C");
    for (auto& e : {a, b, c}) R::TryRegisterCanvasElementForGraphicRebuild(e);
    // Removing from the middle must not disturb the lookup of the elements behind it, hence the
    // check on C. B then queues again at the end, giving A, C, B in each phase.
    R::UnRegisterCanvasElementForRebuild(b.get());
    EXPECT_FALSE(R::IsQueuedForGraphics(b.get()));
    EXPECT_TRUE(R::IsQueuedForGraphics(c.get()));
    EXPECT_TRUE(R::TryRegisterCanvasElementForGraphicRebuild(b));
    EXPECT_EQ(Update(), (std::vector<std::string>{"A:3", "C:3", "B:3", "A:4", "C:4", "B:4", "A:graphics done",
                                                  "C:graphics done", "B:graphics done"}));
}

} // namespace
