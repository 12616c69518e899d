#include "framework/core/SubscribeProxy.h"

#include "engine/core/Errors.h"

namespace vela {

SubscribeToken SubscribeProxy::Subscribe(const std::string& eventName, const EventHandler& handler) {
    // Checked first: a handler added to the subject but not recorded here
    // would outlive the owner's UnsubscribeAll.
    if (m_SubscriberDict.count(eventName) != 0)
        throw engine::DuplicateKeyException("this proxy already subscribed to event \"" + eventName + "\"");
    SubscribeToken token = m_Subject->Subscribe(eventName, handler);
    m_SubscriberDict.emplace(eventName, token);
    return token;
}

void SubscribeProxy::Unsubscribe(const std::string& eventName, const EventHandler& handler) {
    m_Subject->Unsubscribe(eventName, handler);
    m_SubscriberDict.erase(eventName);
}

void SubscribeProxy::Unsubscribe(const SubscribeToken& sToken) {
    m_Subject->Unsubscribe(sToken);
    m_SubscriberDict.erase(sToken.eventName());
}

void SubscribeProxy::Unsubscribe(const std::string& eventName) {
    auto it = m_SubscriberDict.find(eventName);
    if (it == m_SubscriberDict.end())
        throw engine::KeyNotFoundException("this proxy has no subscription to event \"" + eventName + "\"");
    m_Subject->Unsubscribe(it->second);
    m_SubscriberDict.erase(it);
}

void SubscribeProxy::UnsubscribeAll() {
    // Every record is dropped even when its event vanished in the meantime
    // (someone removed the handler directly on the subject): an owner that is
    // going away must not stay subscribed to the events after it.
    auto records = std::move(m_SubscriberDict);
    m_SubscriberDict.clear();
    for (auto& [name, token] : records) {
        try {
            m_Subject->Unsubscribe(token);
        } catch (const engine::KeyNotFoundException&) {
            // already gone from the subject
        }
    }
}

} // namespace vela
