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

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

namespace detail { struct TemplateWriteContext; }

class TemplateWriter {
public:
    TemplateWriter(nlohmann::ordered_json* out, const detail::TemplateWriteContext* context);

    // The stored form of a value or reference.
    nlohmann::ordered_json ValueOf(bool v) const { return v; }
    nlohmann::ordered_json ValueOf(int v) const { return v; }
    nlohmann::ordered_json ValueOf(int64_t v) const { return v; }
    nlohmann::ordered_json ValueOf(float v) const { return v; }
    nlohmann::ordered_json ValueOf(double v) const { return v; }
    nlohmann::ordered_json ValueOf(const char* v) const { return std::string(v); }
    nlohmann::ordered_json ValueOf(const std::string& v) const { return v; }
    nlohmann::ordered_json ValueOf(Vector2 v) const { return {v.x, v.y}; }
    nlohmann::ordered_json ValueOf(Vector3 v) const { return {v.x, v.y, v.z}; }
    nlohmann::ordered_json ValueOf(Vector4 v) const { return {v.x, v.y, v.z, v.w}; }
    nlohmann::ordered_json ValueOf(Quaternion v) const { return {v.x, v.y, v.z, v.w}; }
    nlohmann::ordered_json ValueOf(Color v) const { return {v.r, v.g, v.b, v.a}; }
    nlohmann::ordered_json ValueOf(Rect v) const { return {v.x, v.y, v.width, v.height}; }
    nlohmann::ordered_json ValueOf(const std::shared_ptr<GameObject>& object) const;
    nlohmann::ordered_json ValueOf(const std::shared_ptr<Component>& component) const;
    nlohmann::ordered_json ValueOf(const std::shared_ptr<Asset>& asset) const;
    template <class C, std::enable_if_t<std::is_base_of_v<Component, C> && !std::is_same_v<C, Component>, int> = 0>
    nlohmann::ordered_json ValueOf(const std::shared_ptr<C>& component) const {
        return ValueOf(std::static_pointer_cast<Component>(component));
    }
    template <class A, std::enable_if_t<std::is_base_of_v<Asset, A> && !std::is_same_v<A, Asset>, int> = 0>
    nlohmann::ordered_json ValueOf(const std::shared_ptr<A>& asset) const {
        return ValueOf(std::static_pointer_cast<Asset>(asset));
    }
    template <class T>
    nlohmann::ordered_json ValueOf(const std::vector<T>& list) const {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const auto& item : list) out.push_back(ValueOf(item));
        return out;
    }

    template <class T>
    void Set(const std::string& field, const T& value) { (*m_out)[field] = ValueOf(value); }
    void SetRaw(const std::string& field, nlohmann::ordered_json value) { (*m_out)[field] = std::move(value); }
    // A nested record whose fields `write(TemplateWriter&)` sets.
    template <class F>
    void SetRecord(const std::string& field, F&& write) {
        (*m_out)[field] = Record(std::forward<F>(write));
    }
    // Appends such a record to the list `field` (made empty first if absent).
    template <class F>
    void AppendRecord(const std::string& field, F&& write) {
        if (!m_out->contains(field)) (*m_out)[field] = nlohmann::ordered_json::array();
        (*m_out)[field].push_back(Record(std::forward<F>(write)));
    }

private:
    template <class F>
    nlohmann::ordered_json Record(F&& write) const {
        nlohmann::ordered_json record = nlohmann::ordered_json::object();
        TemplateWriter child(&record, m_context);
        write(child);
        return record;
    }

    nlohmann::ordered_json* m_out;
    const detail::TemplateWriteContext* m_context;
};

} // namespace engine
