#pragma once
// Saved fields of a component in an object template, as a component's field
// reader sees them. A value is one JSON node with its place in the template,
// so every complaint names the template, the object, the component and the
// field ("m_List[2].target").
//
//   void ReadFields(MyView& v, const engine::TemplateValue& fields) {
//       fields.Read("m_Speed", v.speed);                  // left as it is when absent
//       v.label = fields["m_Label"].AsComponent<Text>();  // {"$ref": "Title", "component": "Text"}
//   }
//
// Stored forms: numbers, booleans and texts as JSON; Vector2 [x, y]; Vector3
// [x, y, z]; Vector4 and Quaternion [x, y, z, w]; Color [r, g, b, a]; Rect
// [x, y, width, height]; lists as arrays. References are null or
//   {"$ref": "Child/Grandchild"}                        an object of the template
//   {"$ref": "Child", "component": "Text", "index": 1}  its second "Text" component
//   {"$asset": "Sprites/Logo"}                          an asset, by load path
// A path is relative to the template's top object ("" is that object); each
// part is a child's name, or "name[n]" for the n-th child of that name.
#include "engine/assets/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

namespace detail { struct TemplateReadContext; }

class TemplateValue {
public:
    TemplateValue(const nlohmann::ordered_json* node, std::string path, const detail::TemplateReadContext* context);

    bool IsPresent() const { return m_node != nullptr; }
    bool IsNull() const;
    bool Has(const std::string& field) const;
    // A field of an object value; absent when there is none.
    TemplateValue operator[](const std::string& field) const;
    // An element of a list value; fails when out of range.
    TemplateValue operator[](size_t index) const;
    // Elements of a list value (a missing field is an empty list).
    size_t size() const;
    const nlohmann::ordered_json& raw() const;

    template <class T> T As() const;
    // Sets `out` from the field when it is present; returns whether it was.
    template <class T> bool Read(const std::string& field, T& out) const {
        TemplateValue v = (*this)[field];
        if (!v.IsPresent()) return false;
        out = v.template As<T>();
        return true;
    }

    // References; null stays null, anything that does not resolve fails.
    std::shared_ptr<GameObject> AsGameObject() const;
    std::shared_ptr<Component> AsComponentAny() const;
    template <class C> std::shared_ptr<C> AsComponent() const {
        auto c = AsComponentAny();
        if (!c) return nullptr;
        auto typed = std::dynamic_pointer_cast<C>(c);
        if (!typed) FailWrongType(typeid(C), *c);
        return typed;
    }
    std::shared_ptr<Asset> AsAssetAny() const { return AsAssetMatching([](const Asset&) { return true; }); }
    template <class A> std::shared_ptr<A> AsAsset() const {
        auto a = AsAssetMatching([](const Asset& x) { return dynamic_cast<const A*>(&x) != nullptr; });
        if (!a) return nullptr;
        auto typed = std::dynamic_pointer_cast<A>(a);
        if (!typed) Fail(std::string("refers to a ") + a->typeName() + " asset, not the type the field holds");
        return typed;
    }
    // The asset for which `matches` is true.
    std::shared_ptr<Asset> AsAssetMatching(bool (*matches)(const Asset&)) const;

    // Throws InvalidDataException naming the template and this field.
    [[noreturn]] void Fail(const std::string& why) const;

private:
    bool AsBool() const;
    int64_t AsInt64() const;
    double AsDouble() const;
    std::string AsString() const;
    std::vector<float> AsFloats(size_t count) const;
    [[noreturn]] void FailWrongType(const std::type_info& wanted, const Component& got) const;

    const nlohmann::ordered_json* m_node;
    std::string m_path;
    const detail::TemplateReadContext* m_context;
};

template <> inline bool TemplateValue::As<bool>() const { return AsBool(); }
template <> inline int TemplateValue::As<int>() const {
    int64_t v = AsInt64();
    if (v < INT32_MIN || v > INT32_MAX) Fail("the number does not fit a 32-bit integer");
    return static_cast<int>(v);
}
template <> inline int64_t TemplateValue::As<int64_t>() const { return AsInt64(); }
template <> inline double TemplateValue::As<double>() const { return AsDouble(); }
template <> inline float TemplateValue::As<float>() const { return static_cast<float>(AsDouble()); }
template <> inline std::string TemplateValue::As<std::string>() const { return AsString(); }
template <> inline Vector2 TemplateValue::As<Vector2>() const { auto f = AsFloats(2); return {f[0], f[1]}; }
template <> inline Vector3 TemplateValue::As<Vector3>() const { auto f = AsFloats(3); return {f[0], f[1], f[2]}; }
template <> inline Vector4 TemplateValue::As<Vector4>() const { auto f = AsFloats(4); return {f[0], f[1], f[2], f[3]}; }
template <> inline Quaternion TemplateValue::As<Quaternion>() const { auto f = AsFloats(4); return {f[0], f[1], f[2], f[3]}; }
template <> inline Color TemplateValue::As<Color>() const { auto f = AsFloats(4); return {f[0], f[1], f[2], f[3]}; }
template <> inline Rect TemplateValue::As<Rect>() const { auto f = AsFloats(4); return {f[0], f[1], f[2], f[3]}; }

} // namespace engine
