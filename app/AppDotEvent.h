#pragma once
// AppDotEvent: the base of the app's analytics events. It stamps each event
// when it is made with the real time and frame count since start and the
// Unix time in seconds.
//
// An event lists its public fields for AppDotEventCtrl with a VisitFields
// template that calls `visit(name, value)` once per field, its own fields
// first, then its base's:
//
//   class DotEvent_LevelEnd : public vela::AppDotEvent {
//   public:
//       std::string eventName() const override { return "Level_end"; }
//       int32_t level = 0;
//       template <class Visitor> void VisitFields(Visitor&& visit) const {
//           visit("level", level);
//           AppDotEvent::VisitFields(visit);
//       }
//   };
#include "app/IAppDotEvent.h"

#include <chrono>
#include <cstdint>

namespace vela {

class AppDotEvent : public IAppDotEvent {
public:
    // Seconds since the app started, on the unscaled, unpaused clock.
    float gameRealtime = 0;
    // Frames since the app started.
    int32_t gameFrameCount = 0;
    // Seconds since 1970-01-01T00:00:00 UTC, truncated toward zero.
    int64_t sysTimestamp = 0;

    template <class Visitor>
    void VisitFields(Visitor&& visit) const {
        visit("gameRealtime", gameRealtime);
        visit("gameFrameCount", gameFrameCount);
        visit("sysTimestamp", sysTimestamp);
    }

protected:
    AppDotEvent();

private:
    std::chrono::system_clock::time_point m_EpochStart{};
};

} // namespace vela
