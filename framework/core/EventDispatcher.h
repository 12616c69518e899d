#pragma once
// EventDispatcher: the event bus. Events are named; publishing calls the
// event's handlers at once, in the order they subscribed, with the same
// argument. An event exists while it has a handler. Three process-wide
// channels exist: m2v (the one UI views subscribe to), s2m and b2mc; more
// dispatchers can be made freely. Main thread only.
//
//   auto token = vela::EventDispatcher::m2v().Subscribe("GoldChanged", onGold);
//   GoldChanged change{120};
//   vela::EventDispatcher::m2v().Publish("GoldChanged", &change);
//   vela::EventDispatcher::m2v().Unsubscribe(token);
//
// A handler that subscribes to or unsubscribes from the event being published
// ends that publish with InvalidOperationException once it returns; changes
// to other events are free.
#include "framework/core/Event.h"
#include "framework/core/ISubscribable.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace vela {

class EventDispatcher : public ISubscribable, public IPublishable {
public:
    EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    static EventDispatcher& m2v();
    static EventDispatcher& s2m();
    static EventDispatcher& b2mc();

    // Appends the handler to the event (made if the name has none). A null
    // handler is refused with ArgumentNullException.
    SubscribeToken Subscribe(const std::string& eventName, const EventHandler& handler) override;
    // Removes the first equal handler, and the event once it has none left.
    // KeyNotFoundException when the name has no event; a handler that is not
    // listed is ignored.
    void Unsubscribe(const std::string& eventName, const EventHandler& handler) override;
    void Unsubscribe(const SubscribeToken& sToken) override;
    // Runs the event's handlers; nothing when the name has no event.
    void Publish(const std::string& eventName, EventArgument* eventArgument) override;

    bool HasEvent(const std::string& eventName) const { return m_EventDict.count(eventName) != 0; }

private:
    // Shared, so that a publish keeps its event alive when a handler removes
    // the event's last handler.
    std::unordered_map<std::string, std::shared_ptr<Event>> m_EventDict;
};

} // namespace vela
