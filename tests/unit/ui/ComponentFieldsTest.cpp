// Every registered component type keeps every saved field through a write and
// a read: a template built from one component's written fields, with each
// value moved away from its default, gives a component that writes the same.
// A field written but not read (or read into another field) shows as a
// difference naming the type and the field.
#include "UiTestScene.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/ObjectTemplates.h"
#include "engine/assets/TemplateWriter.h"

#include <nlohmann/json.hpp>

#include <set>

namespace {

using Json = nlohmann::ordered_json;

// Fields whose setters normalise or couple values, so a moved value does not
// come back as written ("field" for every type, "Type.field" for one): the
// rotation is normalised; whole numbers round a slider's value; a dropdown's
// value is kept within its options; a character limit cuts the text; a grid
// has at least one row or column.
const std::set<std::string> kNotMoved = {"localRotation",          "wholeNumbers",
                                         "Dropdown.value",         "RichDropdown.value",
                                         "InputField.characterLimit", "RichInputField.characterLimit",
                                         "UIGridView.constraintCount"};

bool IsMoved(const std::string& type, const std::string& field) {
    return !kNotMoved.count(field) && !kNotMoved.count(type + "." + field);
}

// A value other than `v` that the component keeps: numbers move toward the
// middle of [0, 1] and by a step per field, so two fields never get the same
// new value from the same default; an integer (an enumeration among them)
// switches between 0 and 1; lists of references and listeners stay.
Json Moved(const Json& v, int& step) {
    ++step;
    if (v.is_boolean()) return !v.get<bool>();
    if (v.is_number_integer() || v.is_number_unsigned()) return v.get<int64_t>() == 0 ? 1 : 0;
    if (v.is_number_float()) return double(float(v.get<double>() * 0.5 + 0.25 + 0.001 * step)); // as a float holds it
    if (v.is_string()) return v.get<std::string>() + "-moved";
    if (v.is_array()) {
        Json out = Json::array();
        for (auto& e : v) out.push_back(e.is_number() ? Moved(e, step) : e);
        return out;
    }
    if (v.is_object()) {
        Json out = Json::object();
        for (auto& [k, e] : v.items()) out[k] = IsMoved("", k) ? Moved(e, step) : e;
        return out;
    }
    return v;
}

Json WriteFields(const engine::Component& c) {
    Json out = Json::object();
    engine::TemplateWriter writer(&out, nullptr);
    engine::ComponentRegistry::FindFor(c)->write(c, writer);
    return out;
}

std::shared_ptr<engine::Component> Build(const std::string& type, const Json& fields) {
    Json t = {{"root",
               {{"name", "Probe"},
                {"components", Json::array({Json{{"type", "RectTransform"}}, Json{{"type", type}, {"fields", fields}}})}}}};
    auto object = engine::Instantiate(engine::ObjectTemplate::FromJson("Probe", t.dump()));
    const auto* entry = engine::ComponentRegistry::Find(type);
    for (auto& c : object->components())
        if (std::type_index(typeid(*c)) == entry->type) return c;
    return nullptr;
}

class ComponentFieldsTest : public uitest::UiScene {};

TEST_F(ComponentFieldsTest, EverySavedFieldOfEveryTypeIsReadBackAsWritten) {
    size_t typesWithFields = 0;
    for (const std::string& type : engine::ComponentRegistry::RegisteredTypeNames()) {
        if (type == "Transform" || type == "RectTransform") continue; // the probe's own transform
        SCOPED_TRACE(type);
        auto defaults = Build(type, Json::object());
        ASSERT_NE(defaults, nullptr);
        Json written = WriteFields(*defaults);
        if (written.empty()) continue;
        ++typesWithFields;
        int step = 0;
        Json moved = Json::object();
        for (auto& [name, value] : written.items()) moved[name] = IsMoved(type, name) ? Moved(value, step) : value;

        Json back = WriteFields(*Build(type, moved));
        for (auto& [name, value] : moved.items()) EXPECT_EQ(back[name], value) << "field \"" << name << "\"";
        EXPECT_EQ(back.size(), moved.size());
    }
    EXPECT_GT(typesWithFields, 20u) << "the engine's UI, animation and audio types are registered";
}

TEST_F(ComponentFieldsTest, RectTransformKeepsItsOwnAndTheTransformsFields) {
    Json fields = {{"localScale", {2, 2, 1}}, {"anchorMin", {0.25, 0.5}},
                   {"anchorMax", {0.75, 1}},     {"pivot", {0, 1}},        {"sizeDelta", {10, 20}},
                   {"anchoredPosition", {5, 6}}};
    Json t = {{"root", {{"name", "R"}, {"components", Json::array({Json{{"type", "RectTransform"}, {"fields", fields}}})}}}};
    auto object = engine::Instantiate(engine::ObjectTemplate::FromJson("R", t.dump()));
    Json back = WriteFields(*object->transform());
    for (auto& [name, value] : fields.items()) EXPECT_EQ(back[name], value) << name;
}

} // namespace
