#pragma once
// SubscribeProxy: an owner's handle in front of a dispatcher (or another
// ISubscribable). It records one subscription per event name, so that the
// owner can drop everything it subscribed with one UnsubscribeAll, leaving
// other subscribers of the same events alone.
//
//   vela::SubscribeProxy events(vela::EventDispatcher::m2v());
//   events.Subscribe("GoldChanged", onGold);
//   ...
//   events.UnsubscribeAll();
#include "framework/core/ISubscribable.h"

#include <string>
#include <unordered_map>

namespace vela {

class SubscribeProxy : public ISubscribable {
public:
    // `subject` must outlive the proxy.
    explicit SubscribeProxy(ISubscribable& subject) : m_Subject(&subject) {}
    SubscribeProxy(const SubscribeProxy&) = delete;
    SubscribeProxy& operator=(const SubscribeProxy&) = delete;

    // Subscribes on the subject, then records the token. A second
    // subscription to one name through this proxy raises DuplicateKeyException
    // and leaves the subject unchanged.
    SubscribeToken Subscribe(const std::string& eventName, const EventHandler& handler) override;
    void Unsubscribe(const std::string& eventName, const EventHandler& handler) override;
    void Unsubscribe(const SubscribeToken& sToken) override;
    // Unsubscribes the recorded subscription to `eventName`;
    // KeyNotFoundException when there is none.
    void Unsubscribe(const std::string& eventName);
    // Unsubscribes every recorded subscription, then forgets them all. A
    // recorded event that is already gone from the subject is skipped.
    void UnsubscribeAll();

    bool HasSubscription(const std::string& eventName) const { return m_SubscriberDict.count(eventName) != 0; }

private:
    ISubscribable* m_Subject;
    std::unordered_map<std::string, SubscribeToken> m_SubscriberDict;
};

} // namespace vela
