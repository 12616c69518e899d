/*
 * Delivers an already serialised event to two receivers. The plug-in gets the JSON first and
 * unconditionally; the analytics SDK gets the name and parameters only if its ready flag is set by
 * then.
 */
#include "app/AppDotEventCtrl.h"

#include "app/SDKsInitializer.h"
#include "app/VolcengineBridge.h"

#include "engine/core/Debug.h"

#include <fmt/format.h>

#include <cmath>

namespace vela {

namespace detail {

nlohmann::json FloatToJson(float value) {
    if (!std::isfinite(value)) return nullptr; // JSON has no infinities or NaN
    // Widening 0.1f directly gives 0.10000000149011612; going through the shortest text "0.1"
    // gives the double that JSON writes as 0.1.
    return std::stod(fmt::format("{}", value));
}

} // namespace detail

void AppDotEventCtrl::Record(const std::string& eventName, const std::string& json,
                             const std::vector<engine::AnalyticsParameter>& parameters) {
    VolcengineBridge::GetInstance().DotEvent(eventName, json);
    if (!SDKsInitializer::GetInstance().isAnalyticsSdkInited()) {
        engine::Debug::LogWarning("AppDotEvent: " + eventName + " not sent to the analytics SDK: it is not ready");
        return;
    }
    if (parameters.empty()) engine::AnalyticsSdk::LogEvent(eventName);
    else engine::AnalyticsSdk::LogEvent(eventName, parameters);
}

} // namespace vela
