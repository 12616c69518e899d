#pragma once
// The two faces of the event bus: subscribing (a dispatcher, or a proxy in
// front of one) and publishing.
#include "framework/core/Event.h"
#include "framework/core/SubscribeToken.h"

#include <string>

namespace vela {

class ISubscribable {
public:
    virtual ~ISubscribable() = default;
    virtual SubscribeToken Subscribe(const std::string& eventName, const EventHandler& handler) = 0;
    virtual void Unsubscribe(const std::string& eventName, const EventHandler& handler) = 0;
    virtual void Unsubscribe(const SubscribeToken& subscribeId) = 0;
};

class IPublishable {
public:
    virtual ~IPublishable() = default;
    virtual void Publish(const std::string& eventName, EventArgument* eventArgument) = 0;
};

} // namespace vela
