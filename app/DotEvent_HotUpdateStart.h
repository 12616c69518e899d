#pragma once
// Recorded when a resource update starts.
#include "app/AppDotEvent.h"

namespace vela {

class DotEvent_HotUpdateStart : public AppDotEvent {
public:
    static constexpr const char* kEventName = "Update_start";
    std::string eventName() const override { return kEventName; }
};

} // namespace vela
