#pragma once
// An analytics event ("dot event") as AppDotEventCtrl records it: a name, and
// optionally public fields that it lists through VisitFields (AppDotEvent.h).
#include <string>

namespace vela {

class IAppDotEvent {
public:
    virtual ~IAppDotEvent() = default;
    virtual std::string eventName() const = 0;
};

} // namespace vela
