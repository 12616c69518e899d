#pragma once
// Saved listeners of a control event in an object template: a list of
//   {"target": <reference>, "method": "Close"}                  no argument, or the event's own
//   {"target": <reference>, "method": "SetActive", "argument": false}   a fixed argument
// where the reference is an object ({"$ref": "Panel"}) or a component
// ({"$ref": "Panel", "component": "UIPanelTip"}). Methods are looked up in
// PersistentMethods; an unknown method or target fails the template with a
// message naming the field.
#include "engine/assets/TemplateValue.h"
#include "engine/assets/TemplateWriter.h"
#include "engine/core/GameObject.h"
#include "engine/ui/controls/PersistentMethods.h"
#include "engine/ui/controls/UIEvent.h"

#include <nlohmann/json.hpp> // the listener records are built here

#include <string>

namespace engine {

namespace detail {
std::shared_ptr<Object> ReadListenerTarget(const TemplateValue& target);
PersistentArgument ReadListenerArgument(const TemplateValue& argument);
nlohmann::ordered_json WriteListenerArgument(const PersistentArgument& argument);
} // namespace detail

template <class... Args>
void ReadEventField(const TemplateValue& fields, const std::string& name, UIEvent<Args...>& event) {
    TemplateValue list = fields[name];
    if (list.IsNull()) return;
    for (size_t i = 0; i < list.size(); ++i) {
        TemplateValue rec = list[i];
        auto target = detail::ReadListenerTarget(rec["target"]);
        if (!target) rec.Fail("a saved listener needs a target");
        std::string method = rec["method"].As<std::string>();
        PersistentArgument argument = detail::ReadListenerArgument(rec["argument"]);
        Action<Args...> call;
        try {
            call = PersistentMethods::Resolve<Args...>(target, method, argument);
        } catch (const ArgumentException& e) {
            rec["method"].Fail(e.what());
        }
        event.AddPersistentListener(target, method, call, argument);
    }
}

template <class... Args>
void WriteEventField(TemplateWriter& fields, const std::string& name, const UIEvent<Args...>& event) {
    fields.SetRaw(name, nlohmann::ordered_json::array());
    for (auto& call : event.persistentCalls()) {
        auto target = call.target.lock();
        if (!target || !target->IsAlive()) continue;
        fields.AppendRecord(name, [&](TemplateWriter& rec) {
            if (auto c = std::dynamic_pointer_cast<Component>(target)) rec.Set("target", c);
            else rec.Set("target", std::dynamic_pointer_cast<GameObject>(target));
            rec.Set("method", call.methodName);
            if (!std::holds_alternative<std::monostate>(call.argument))
                rec.SetRaw("argument", detail::WriteListenerArgument(call.argument));
        });
    }
}

} // namespace engine
