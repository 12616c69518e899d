#pragma once
// Recorded when a resource update ends, with how it ended.
#include "app/AppDotEvent.h"

#include <cstdint>

namespace vela {

class DotEvent_HotUpdateEnd : public AppDotEvent {
public:
    static constexpr const char* kEventName = "Update_end";

    explicit DotEvent_HotUpdateEnd(int32_t result) : result(result) {}
    std::string eventName() const override { return kEventName; }

    // 1: the update succeeded; 0: it failed.
    int32_t result = 0;

    template <class Visitor>
    void VisitFields(Visitor&& visit) const {
        visit("result", result);
        AppDotEvent::VisitFields(visit);
    }
};

} // namespace vela
