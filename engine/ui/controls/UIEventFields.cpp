/*
 * Converts the target and the fixed argument of a saved listener between template JSON and their
 * run-time types.
 */
#include "engine/ui/controls/UIEventFields.h"

#include <nlohmann/json.hpp>

namespace engine::detail {

std::shared_ptr<Object> ReadListenerTarget(const TemplateValue& target) {
    if (target.IsNull()) return nullptr;
    const auto& raw = target.raw();
    if (raw.is_object() && raw.contains("component")) return target.AsComponentAny();
    if (raw.is_object() && raw.contains("$extern")) {
        // A clone's reference to something outside it: a component or an object.
        try {
            // The record does not say which kind it is, so a component is tried first and a failed
            // lookup falls back to the object.
            return target.AsComponentAny();
        } catch (const InvalidDataException&) {
            return target.AsGameObject();
        }
    }
    return target.AsGameObject();
}

PersistentArgument ReadListenerArgument(const TemplateValue& argument) {
    if (argument.IsNull()) return {};
    const auto& raw = argument.raw();
    if (raw.is_boolean()) return argument.As<bool>();
    // The JSON spelling picks the type: 3 becomes an int, 3.0 a float.
    if (raw.is_number_integer()) return argument.As<int>();
    if (raw.is_number_float()) return argument.As<float>();
    if (raw.is_string()) return argument.As<std::string>();
    argument.Fail("a fixed argument is true or false, a number or a text");
}

nlohmann::ordered_json WriteListenerArgument(const PersistentArgument& argument) {
    return std::visit(
        [](const auto& v) -> nlohmann::ordered_json {
            // Null is what ReadListenerArgument reads back as no argument. The test is made at
            // compile time because monostate has no JSON form.
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::monostate>) return nullptr;
            else return v;
        },
        argument);
}

} // namespace engine::detail
