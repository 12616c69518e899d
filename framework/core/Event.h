#pragma once
// Event: one named event of the event bus with its ordered handler list. The
// same handler may be listed more than once and then runs once per entry.
// Invoke calls the handlers in list order and refuses to go on when the list
// changes under it: as soon as the handler that changed it returns, Invoke
// throws InvalidOperationException (the change itself stays).
#include "engine/core/Delegate.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vela {

// The base of every event payload; publishers pass a subclass and handlers
// cast to the type they expect. The argument may be null.
class EventArgument {
public:
    virtual ~EventArgument() = default;
};

using EventHandler = engine::Action<EventArgument*>;

class Event {
public:
    explicit Event(std::string eventName) : m_EventName(std::move(eventName)) {}

    const std::string& eventName() const { return m_EventName; }
    int32_t handlerCount() const { return static_cast<int32_t>(m_HandlerList.size()); }

    // Appends, also when an equal handler is already listed.
    void AddListener(const EventHandler& handler);
    // Removes the first equal entry; false when there is none.
    bool RemoveListener(const EventHandler& handler);
    void RemoveAllListener();
    bool Has(const EventHandler& handler) const;
    void Invoke(EventArgument* eventArgument);

private:
    std::string m_EventName;
    std::vector<EventHandler> m_HandlerList;
    uint64_t m_Version = 0; // counts changes of the list, for the guard in Invoke
};

} // namespace vela
