/*
 * Pins down how named events reach their handlers and how a proxy keeps one owner's subscriptions
 * together on a shared bus. Handlers made by Note append their tag to a journal, and Take hands
 * that journal over and empties it, so a check sees just what ran since the previous one. The
 * central rule is that a publish ends with an exception once a handler has changed the list being
 * published, while the change itself stays. The proxy tests use the same bus and journal.
 */
#include "framework/core/EventDispatcher.h"
#include "framework/core/SubscribeProxy.h"

#include "engine/core/Errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using vela::EventArgument;
using vela::EventDispatcher;
using vela::EventHandler;
using vela::SubscribeProxy;

struct GoldChanged : EventArgument {
    explicit GoldChanged(int g) : gold(g) {}
    int gold;
};

// The members are public because the table lambdas further down call Note through a reference to
// this base class, which protected access from a derived test class would not allow.
class EventDispatcherTest : public ::testing::Test {
public:
    // A handler that writes `tag` (and the gold of a GoldChanged) into the journal.
    EventHandler Note(std::string tag) {
        return EventHandler([this, tag](EventArgument* arg) {
            // A dynamic_cast of a null pointer gives null, so publishing nullptr writes the bare
            // tag: "a" instead of "a:120".
            auto* g = dynamic_cast<GoldChanged*>(arg);
            journal.push_back(g ? tag + ":" + std::to_string(g->gold) : tag);
        });
    }
    std::vector<std::string> Take() { return std::exchange(journal, {}); }

    EventDispatcher bus;
    std::vector<std::string> journal;
};

TEST_F(EventDispatcherTest, HandlersRunInSubscriptionOrderWithTheSameArgument) {
    bus.Subscribe("Gold", Note("a"));
    bus.Subscribe("Gold", Note("b"));
    bus.Subscribe("Other", Note("other"));
    GoldChanged change(120);
    bus.Publish("Gold", &change);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:120", "b:120"}));
    bus.Publish("Gold", nullptr);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a", "b"}));
    // An event without handlers is no error for Publish, in contrast to Unsubscribe, which throws
    // for an unknown name.
    EXPECT_NO_THROW(bus.Publish("Nobody", &change));
    EXPECT_TRUE(Take().empty());
}

TEST_F(EventDispatcherTest, AHandlerSubscribedTwiceRunsTwiceUntilUnsubscribedOnce) {
    EventHandler h = Note("h");
    bus.Subscribe("E", h);
    // Subscribing the same handler again adds a second entry, and the token stands for one entry,
    // so giving it back leaves the other in place.
    auto token = bus.Subscribe("E", h);
    bus.Publish("E", nullptr);
    EXPECT_EQ(Take().size(), 2u);
    bus.Unsubscribe(token);
    bus.Publish("E", nullptr);
    EXPECT_EQ(Take().size(), 1u);
}

// A name is known to the bus only while it has a handler. Removing an unlisted handler from a
// known event is therefore ignored, while the same call throws once the last handler has gone.
TEST_F(EventDispatcherTest, TheLastUnsubscriptionRemovesTheEvent) {
    EventHandler h = Note("h"), stranger = Note("stranger");
    bus.Subscribe("E", h);
    bus.Unsubscribe("E", stranger); // not listed: nothing happens
    EXPECT_TRUE(bus.HasEvent("E"));
    bus.Unsubscribe("E", h);
    EXPECT_FALSE(bus.HasEvent("E"));
    EXPECT_THROW(bus.Unsubscribe("E", h), engine::KeyNotFoundException);
    EXPECT_THROW(bus.Unsubscribe("Never", h), engine::KeyNotFoundException);
    bus.Publish("E", nullptr);
    EXPECT_TRUE(Take().empty());
}

TEST_F(EventDispatcherTest, NullHandlerIsRefused) {
    EXPECT_THROW(bus.Subscribe("E", EventHandler()), engine::ArgumentNullException);
    EXPECT_FALSE(bus.HasEvent("E"));
}

// A handler that changes the list of the event being published ends the
// publish once it returns; the change stays. Other events are free.
TEST_F(EventDispatcherTest, ChangingThePublishedEventEndsThePublish) {
    // Gives the table lambdas access to objects that are created anew for each case, after the
    // table itself has been built.
    struct World {
        EventDispatcherTest& t;
        EventDispatcher& bus;
        SubscribeProxy& proxy;
        EventHandler changer;
    };
    struct Case {
        const char* name;
        std::function<void(World&)> change; // run once, by the second of three handlers
        // True where the change alters the list of "E" itself; an ignored removal or a change to
        // another event does not count.
        bool raises;
        std::vector<std::string> firstPublish;
        std::vector<std::string> secondPublish;
    } cases[] = {
        {"it unsubscribes itself", [](World& w) { w.bus.Unsubscribe("E", w.changer); }, true,
         {"first", "changer"}, {"first", "third"}},
        {"it subscribes another handler to the same event", [](World& w) { w.bus.Subscribe("E", w.t.Note("late")); },
         true, {"first", "changer"}, {"first", "changer", "third", "late"}},
        {"it subscribes through a proxy", [](World& w) { w.proxy.Subscribe("E", w.t.Note("proxied")); }, true,
         {"first", "changer"}, {"first", "changer", "third", "proxied"}},
        {"it unsubscribes a handler that is not listed", [](World& w) { w.bus.Unsubscribe("E", w.t.Note("x")); },
         false, {"first", "changer", "third"}, {"first", "changer", "third"}},
        {"it subscribes to another event", [](World& w) { w.bus.Subscribe("Other", w.t.Note("other")); }, false,
         {"first", "changer", "third"}, {"first", "changer", "third"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A bus per case keeps the handlers of one row out of the next. The proxy is declared
        // after it and so is destroyed first.
        EventDispatcher local;
        SubscribeProxy proxy(local);
        // The changer starts out empty because its body refers to world, which has to exist before
        // the handler can be made.
        World world{*this, local, proxy, {}};
        bool changed = false;
        world.changer = EventHandler([&](EventArgument*) {
            journal.push_back("changer");
            // Makes the change on the first publish only. Otherwise the second publish would alter
            // the list again and throw, instead of showing the effect of the first change.
            if (!std::exchange(changed, true)) c.change(world);
        });
        local.Subscribe("E", Note("first"));
        // The bus recognises this handler again when its copy in world is passed to Unsubscribe,
        // whereas a handler freshly made by Note matches none of the listed ones.
        local.Subscribe("E", world.changer);
        local.Subscribe("E", Note("third"));
        if (c.raises) {
            EXPECT_THROW(local.Publish("E", nullptr), engine::InvalidOperationException);
        } else {
            EXPECT_NO_THROW(local.Publish("E", nullptr));
        }
        EXPECT_EQ(Take(), c.firstPublish);
        EXPECT_NO_THROW(local.Publish("E", nullptr));
        // The second run shows that the change outlived the exception. After the changer removed
        // itself, the first publish gave first, changer and this one gives first, third.
        EXPECT_EQ(Take(), c.secondPublish);
    }
}

TEST_F(EventDispatcherTest, RemovingTheLastHandlerDuringItsPublishIsSafe) {
    EventHandler self;
    // Captured by reference because self is still empty while the lambda is being made; a copy
    // taken here would stay empty.
    self = EventHandler([&](EventArgument*) {
        journal.push_back("self");
        bus.Unsubscribe("E", self); // the event leaves the bus while it is being published
    });
    bus.Subscribe("E", self);
    // Raised even though no handler is left that could be skipped.
    EXPECT_THROW(bus.Publish("E", nullptr), engine::InvalidOperationException);
    EXPECT_FALSE(bus.HasEvent("E"));
    bus.Publish("E", nullptr);
    EXPECT_EQ(Take(), (std::vector<std::string>{"self"}));
}

TEST_F(EventDispatcherTest, AnErrorInAHandlerEndsThePublish) {
    bus.Subscribe("E", Note("first"));
    bus.Subscribe("E", EventHandler([](EventArgument*) { throw std::runtime_error("handler failed"); }));
    bus.Subscribe("E", Note("never"));
    // The handler's own exception reaches the publisher with its type unchanged, and the handlers
    // after it do not run.
    EXPECT_THROW(bus.Publish("E", nullptr), std::runtime_error);
    EXPECT_EQ(Take(), (std::vector<std::string>{"first"}));
}

TEST_F(EventDispatcherTest, TheThreeChannelsAreSeparateAndStable) {
    EventDispatcher* channels[] = {&EventDispatcher::m2v(), &EventDispatcher::s2m(), &EventDispatcher::b2mc()};
    // Asking for the channel a second time has to return the same object, or subscribers and
    // publishers would miss each other.
    EXPECT_EQ(channels[0], &EventDispatcher::m2v());
    EXPECT_NE(channels[0], channels[1]);
    EXPECT_NE(channels[1], channels[2]);
    EXPECT_NE(channels[0], channels[2]);
    const char* names[] = {"m2v", "s2m", "b2mc"};
    // All three use the same event name, so a leak between channels would add a further tag to the
    // journal.
    for (int i = 0; i < 3; ++i) channels[i]->Subscribe("Ping", Note(names[i]));
    EventDispatcher::s2m().Publish("Ping", nullptr);
    EXPECT_EQ(Take(), (std::vector<std::string>{"s2m"}));
}

// Adds nothing to the fixture; it only gives the proxy tests a suite name of their own.
class SubscribeProxyTest : public EventDispatcherTest {};

TEST_F(SubscribeProxyTest, UnsubscribeAllDropsOnlyTheProxysSubscriptions) {
    SubscribeProxy view(bus);
    EventHandler other = Note("other");
    view.Subscribe("A", Note("view-a"));
    view.Subscribe("B", Note("view-b"));
    // Shares event "A" with the proxy but bypasses it, so "A" must survive UnsubscribeAll while
    // "B", which has only the proxy's handler, disappears.
    bus.Subscribe("A", other);
    view.UnsubscribeAll();
    bus.Publish("A", nullptr);
    bus.Publish("B", nullptr);
    EXPECT_EQ(Take(), (std::vector<std::string>{"other"}));
    EXPECT_FALSE(bus.HasEvent("B"));
    EXPECT_FALSE(view.HasSubscription("A"));
}

TEST_F(SubscribeProxyTest, UnsubscribeByNameHandlerOrToken) {
    SubscribeProxy view(bus);
    EventHandler a = Note("a"), b = Note("b");
    view.Subscribe("A", a);
    auto tokenB = view.Subscribe("B", b);
    view.Subscribe("C", Note("c"));

    view.Unsubscribe("A", a);
    view.Unsubscribe(tokenB);
    // The name alone is enough because a proxy holds at most one subscription per event name.
    view.Unsubscribe("C");
    EXPECT_FALSE(view.HasSubscription("A"));
    EXPECT_FALSE(view.HasSubscription("B"));
    EXPECT_FALSE(view.HasSubscription("C"));
    for (const char* e : {"A", "B", "C"}) EXPECT_FALSE(bus.HasEvent(e)) << e;
    EXPECT_THROW(view.Unsubscribe("C"), engine::KeyNotFoundException);
}

TEST_F(SubscribeProxyTest, ASecondSubscriptionToOneNameIsRefusedAndLeavesNothingBehind) {
    SubscribeProxy view(bus);
    view.Subscribe("A", Note("first"));
    // The refused handler must not stay on the bus either, because the proxy would have no record
    // of it and UnsubscribeAll could not remove it.
    EXPECT_THROW(view.Subscribe("A", Note("second")), engine::DuplicateKeyException);
    bus.Publish("A", nullptr);
    EXPECT_EQ(Take(), (std::vector<std::string>{"first"}));
    view.UnsubscribeAll();
    EXPECT_FALSE(bus.HasEvent("A")) << "no handler of the owner outlives UnsubscribeAll";
}

TEST_F(SubscribeProxyTest, UnsubscribeAllGoesOnWhenAnEventIsAlreadyGone) {
    SubscribeProxy view(bus);
    EventHandler a = Note("a");
    view.Subscribe("A", a);
    view.Subscribe("B", Note("b"));
    view.Subscribe("C", Note("c"));
    bus.Unsubscribe("A", a); // behind the proxy's back: event "A" is gone
    // Removing a handler from an unknown event throws on the bus, so the proxy has to get past
    // that for "A" and still release "B" and "C".
    EXPECT_NO_THROW(view.UnsubscribeAll());
    for (const char* e : {"A", "B", "C"}) EXPECT_FALSE(bus.HasEvent(e)) << e;
}

} // namespace
