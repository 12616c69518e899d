/*
 * Keeps the lifecycle hooks in step with a component's real state. RefreshEnabledState compares
 * what should hold with what was last notified and calls a hook on a difference, so a repeated
 * call does nothing. FinishDestroy runs the closing hooks, then takes the component off the update
 * list and its owner's list.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/core/detail/SafeCall.h"

#include <algorithm>

namespace engine {

Component::~Component() {
    if (m_updateIndex >= 0) Engine::Instance().RemoveFromUpdateList(this);
}

const std::shared_ptr<Transform>& Component::transform() const {
    static const std::shared_ptr<Transform> kNone;
    auto go = m_gameObject.lock();
    return go ? go->transform() : kNone;
}

bool Component::isActiveAndEnabled() const { return m_enabledNotified; }

void Component::RefreshEnabledState() {
    auto go = m_gameObject.lock();
    bool should = IsAlive() && go && go->IsAlive() && go->activeInHierarchy() && m_awoken && enabledForHooks();
    if (should && !m_enabledNotified) {
        // Set before the hook, so a refresh from inside it does not call it again.
        m_enabledNotified = true;
        detail::SafeCall([&] { OnEnable(); }, "OnEnable");
        // OnEnable may have disabled the component again, hence the second look at the flag.
        if (!m_started && !m_startQueued && m_enabledNotified) Engine::Instance().QueueStart(this);
    } else if (!should && m_enabledNotified) {
        m_enabledNotified = false;
        detail::SafeCall([&] { OnDisable(); }, "OnDisable");
    }
}

void Component::FinishDestroy() {
    MarkDestroyed();
    // Erasing the owner's entry may drop the last other reference; this one keeps the object alive
    // to the end of the method.
    auto self = shared_from_this();
    if (m_enabledNotified) {
        m_enabledNotified = false;
        detail::SafeCall([&] { OnDisable(); }, "OnDisable");
    }
    if (m_awoken) detail::SafeCall([&] { OnDestroy(); }, "OnDestroy");
    if (m_updateIndex >= 0) Engine::Instance().RemoveFromUpdateList(this);
    auto go = m_gameObject.lock();
    if (go && !go->m_finishing) {
        auto& list = go->m_components;
        list.erase(std::remove(list.begin(), list.end(), self), list.end());
    }
}

} // namespace engine
