#pragma once
// Writes a live component's fields in the stored forms that TemplateValue
// reads, so that a live object can be cloned. References to objects and
// components inside the object being written become paths; references to
// anything outside it (and to assets) are kept as they are for the clone.
//
//   void WriteFields(const MyView& v, engine::TemplateWriter& fields) {
//       fields.Set("m_Speed", v.speed);
//       fields.Set("m_Label", v.label);   // a component reference
//   }
#include "engine/assets/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

namespace detail { struct TemplateWriteContext; }

// Each Set writes the stored form of its value; the JSON itself is built out
// of line, so that writers of fields need not compile the JSON library.
class TemplateWriter {
public:
    TemplateWriter(nlohmann::ordered_json* out, const detail::TemplateWriteContext* context);

    void Set(const std::string& field, bool v);
    void Set(const std::string& field, int v);
    void Set(const std::string& field, int64_t v);
    void Set(const std::string& field, float v);
    void Set(const std::string& field, double v);
    void Set(const std::string& field, const char* v);
    void Set(const std::string& field, const std::string& v);
    void Set(const std::string& field, Vector2 v);
    void Set(const std::string& field, Vector3 v);
    void Set(const std::string& field, Vector4 v);
    void Set(const std::string& field, Quaternion v);
    void Set(const std::string& field, Color v);
    void Set(const std::string& field, Rect v);
    void Set(const std::string& field, const std::shared_ptr<GameObject>& object);
    void Set(const std::string& field, const std::shared_ptr<Component>& component);
    void Set(const std::string& field, const std::shared_ptr<Asset>& asset);
    template <class C, std::enable_if_t<std::is_base_of_v<Component, C> && !std::is_same_v<C, Component>, int> = 0>
    void Set(const std::string& field, const std::shared_ptr<C>& component) {
        Set(field, std::static_pointer_cast<Component>(component));
    }
    template <class A, std::enable_if_t<std::is_base_of_v<Asset, A> && !std::is_same_v<A, Asset>, int> = 0>
    void Set(const std::string& field, const std::shared_ptr<A>& asset) {
        Set(field, std::static_pointer_cast<Asset>(asset));
    }
    // A list: each element in the stored form of its type.
    template <class T>
    void Set(const std::string& field, const std::vector<T>& list) {
        SetEmptyList(field);
        for (const auto& item : list) AppendValue(field, [&](TemplateWriter& element) { element.Set(kElement, item); });
    }

    void SetRaw(const std::string& field, nlohmann::ordered_json value);
    void SetEmptyList(const std::string& field);
    // A nested record whose fields `write` sets.
    void SetRecord(const std::string& field, const std::function<void(TemplateWriter&)>& write);
    // Appends such a record to the list `field` (made empty first if absent).
    void AppendRecord(const std::string& field, const std::function<void(TemplateWriter&)>& write);

private:
    // The field under which `write` sets a list element, before it is moved into the list.
    static constexpr const char* kElement = "";
    void AppendValue(const std::string& field, const std::function<void(TemplateWriter&)>& write);

    nlohmann::ordered_json* m_out;
    const detail::TemplateWriteContext* m_context;
};

} // namespace engine
