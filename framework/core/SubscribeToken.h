#pragma once
// SubscribeToken: the record of one subscription (event name and handler),
// handed out by Subscribe and accepted by Unsubscribe. Only the event bus
// reads it.
#include "framework/core/Event.h"

#include <string>

namespace vela {

class SubscribeToken {
public:
    SubscribeToken(std::string eventName, EventHandler handler)
        : m_EventName(std::move(eventName)), m_Handler(std::move(handler)) {}

private:
    friend class EventDispatcher;
    friend class SubscribeProxy;
    const std::string& eventName() const { return m_EventName; }
    const EventHandler& handler() const { return m_Handler; }

    std::string m_EventName;
    EventHandler m_Handler;
};

} // namespace vela
