/*
 * Keeps an ordered handler list and runs it on request. Each change to the list raises a counter,
 * which Invoke compares with its starting value after each handler returns.
 */
#include "framework/core/Event.h"

#include "engine/core/Errors.h"

#include <algorithm>

namespace vela {

void Event::AddListener(const EventHandler& handler) {
    m_HandlerList.push_back(handler);
    ++m_Version;
}

bool Event::RemoveListener(const EventHandler& handler) {
    auto it = std::find(m_HandlerList.begin(), m_HandlerList.end(), handler);
    if (it == m_HandlerList.end()) return false;
    m_HandlerList.erase(it);
    ++m_Version;
    return true;
}

void Event::RemoveAllListener() {
    if (m_HandlerList.empty()) return;
    m_HandlerList.clear();
    ++m_Version;
}

bool Event::Has(const EventHandler& handler) const {
    return std::find(m_HandlerList.begin(), m_HandlerList.end(), handler) != m_HandlerList.end();
}

void Event::Invoke(EventArgument* eventArgument) {
    const uint64_t version = m_Version;
    for (size_t i = 0; i < m_HandlerList.size(); ++i) {
        // A copy: the handler may remove itself, and the list may move.
        const EventHandler handler = m_HandlerList[i];
        handler(eventArgument);
        // Checked after the last handler too, so a lone handler that removes itself still ends in
        // the exception. The counter also catches a removal followed by an add, which leaves the
        // size equal.
        if (m_Version != version)
            throw engine::InvalidOperationException("the handlers of event \"" + m_EventName +
                                                    "\" changed while it was being published");
    }
}

} // namespace vela
