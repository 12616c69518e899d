/*
 * Maps event names to handler lists, creating an entry at the first subscription and erasing it
 * when Unsubscribe leaves it empty, so Publish takes a missing name as nobody listening. The token
 * from Subscribe carries the name and handler needed to undo it.
 */
#include "framework/core/EventDispatcher.h"

#include "engine/core/Errors.h"

namespace vela {

// Made at first use and kept for the whole process.
EventDispatcher& EventDispatcher::m2v() {
    static auto* channel = new EventDispatcher();
    return *channel;
}

EventDispatcher& EventDispatcher::s2m() {
    static auto* channel = new EventDispatcher();
    return *channel;
}

EventDispatcher& EventDispatcher::b2mc() {
    static auto* channel = new EventDispatcher();
    return *channel;
}

SubscribeToken EventDispatcher::Subscribe(const std::string& eventName, const EventHandler& handler) {
    // Checked before operator[] below, which would otherwise leave a null entry under a new name.
    if (!handler) throw engine::ArgumentNullException("the handler for event \"" + eventName + "\" is null");
    auto& event = m_EventDict[eventName];
    if (!event) event = std::make_shared<Event>(eventName);
    event->AddListener(handler);
    return SubscribeToken(eventName, handler);
}

void EventDispatcher::Unsubscribe(const std::string& eventName, const EventHandler& handler) {
    auto it = m_EventDict.find(eventName);
    // Repeating an Unsubscribe throws here once the event is gone, yet passes quietly while
    // another handler keeps the event alive.
    if (it == m_EventDict.end())
        throw engine::KeyNotFoundException("no subscription to event \"" + eventName + "\"");
    it->second->RemoveListener(handler);
    if (it->second->handlerCount() == 0) m_EventDict.erase(it);
}

void EventDispatcher::Unsubscribe(const SubscribeToken& sToken) { Unsubscribe(sToken.eventName(), sToken.handler()); }

void EventDispatcher::Publish(const std::string& eventName, EventArgument* eventArgument) {
    auto it = m_EventDict.find(eventName);
    if (it == m_EventDict.end()) return;
    const std::shared_ptr<Event> event = it->second;
    event->Invoke(eventArgument);
}

} // namespace vela
