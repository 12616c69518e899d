#pragma once
// AppDotEventCtrl records the app's analytics events: each event goes as
// compact JSON to the data-analytics plug-in (VolcengineBridge) and, once the
// analytics SDK is ready, to that SDK with one parameter per public field.
//
//   vela::AppDotEventCtrl::DotEvent(vela::DotEvent_HotUpdateEnd(1));
//
// The JSON object holds "eventName" and every field the event lists through
// VisitFields (AppDotEvent.h); an event without VisitFields has only its name.
#include "app/IAppDotEvent.h"

#include "engine/platform/AnalyticsSdk.h"

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vela {

namespace detail {

// Accepts any field, to ask whether an event lists fields at all.
struct DotEventFieldProbe {
    template <class V>
    void operator()(const char*, const V&) const {}
};

template <class T>
concept DotEventWithFields = requires(const T& e, DotEventFieldProbe& probe) { e.VisitFields(probe); };

template <class T>
concept DotEventText = std::same_as<T, std::string> || std::same_as<T, std::string_view> ||
                       std::same_as<std::decay_t<T>, const char*> || std::same_as<std::decay_t<T>, char*>;

// A float as JSON: its shortest decimal form, so 0.1f is written 0.1.
nlohmann::json FloatToJson(float value);

} // namespace detail

class AppDotEventCtrl {
public:
    template <class TEvent>
        requires std::derived_from<TEvent, IAppDotEvent>
    static void DotEvent(const TEvent& tEvent) {
        const std::string eventName = tEvent.eventName();
        nlohmann::json json = nlohmann::json::object();
        std::vector<engine::AnalyticsParameter> parameters;
        if constexpr (detail::DotEventWithFields<TEvent>) {
            tEvent.VisitFields([&](const char* fieldName, const auto& fieldValue) {
                json[fieldName] = FieldToJson(fieldValue);
                parameters.push_back(FieldToParameter(fieldName, fieldValue));
            });
        }
        json["eventName"] = eventName;
        Record(eventName, json.dump(), parameters);
    }

private:
    // Sends the serialised event to the plug-in, and to the analytics SDK
    // when it is ready (otherwise writes a warning naming the event).
    static void Record(const std::string& eventName, const std::string& json,
                       const std::vector<engine::AnalyticsParameter>& parameters);

    // One analytics parameter named after the field: integers and bools as
    // 64-bit integers (an unsigned value beyond the signed range as its
    // decimal text, so that it is not changed), floats as 64-bit floats, texts
    // as they are, anything else as its JSON text.
    template <class T>
    static engine::AnalyticsParameter FieldToParameter(const std::string& fieldName, const T& fieldValue) {
        if constexpr (std::same_as<T, bool>) {
            return {fieldName, int64_t{fieldValue ? 1 : 0}};
        } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T> && sizeof(T) == 8) {
            if (fieldValue > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                return {fieldName, std::to_string(fieldValue)};
            return {fieldName, static_cast<int64_t>(fieldValue)};
        } else if constexpr (std::is_integral_v<T>) {
            return {fieldName, static_cast<int64_t>(fieldValue)};
        } else if constexpr (std::same_as<T, float> || std::same_as<T, double>) {
            return {fieldName, static_cast<double>(fieldValue)};
        } else if constexpr (detail::DotEventText<T>) {
            return {fieldName, std::string(fieldValue)};
        } else {
            return {fieldName, nlohmann::json(fieldValue).dump()};
        }
    }

    template <class T>
    static nlohmann::json FieldToJson(const T& fieldValue) {
        if constexpr (std::same_as<T, float>) return detail::FloatToJson(fieldValue);
        else if constexpr (detail::DotEventText<T>) return std::string(fieldValue);
        else return nlohmann::json(fieldValue);
    }
};

} // namespace vela
