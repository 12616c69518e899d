#pragma once
// The saved fields of a component type, declared once: both the template
// reader and the template writer come from the same table, so a field cannot
// be read without being written or the other way round. Fields are read and
// written in the order they are declared; a field that is absent from a
// template keeps the component's value.
//
//   ComponentRegistry::Register<Mask>("Mask", FieldTable<Mask>()
//       .Field("showMaskGraphic", &Mask::showMaskGraphic, &Mask::SetShowMaskGraphic));
//
// A getter and a setter are member functions or callables taking the
// component. A field's stored type follows the getter's (an enumeration is
// stored as its number, a std::shared_ptr as a reference to a component or an
// asset); name it explicitly where the setter takes a narrower type.
#include "engine/assets/TemplateValue.h"
#include "engine/assets/TemplateWriter.h"

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

template <class T>
class FieldTable {
public:
    using Reader = std::function<void(T&, const TemplateValue&)>;
    using Writer = std::function<void(const T&, TemplateWriter&)>;

    // A value with a getter and a setter.
    template <class V = void, class Get, class Set>
    FieldTable& Field(std::string name, Get get, Set set);
    // The fields of a base class's table, at this place.
    template <class Base>
    FieldTable& Include(const FieldTable<Base>& base);
    // A public data member, for the table of a plain struct.
    template <class V>
    FieldTable& Member(std::string name, V T::*member);
    // A struct value saved as a nested record with the struct's own table; the
    // setter gets the getter's value with the fields present in the template
    // replaced. A null or absent record changes nothing.
    template <class Get, class Set, class S>
    FieldTable& Record(std::string name, Get get, Set set, const FieldTable<S>& fields);
    // The saved listeners of a control event; `event` maps the component
    // (const or not) to its event. Where it is used, the listeners' reader and
    // writer (engine/ui/controls/UIEventFields.h) must be included.
    template <class E>
    FieldTable& Event(std::string name, E event);
    // A field of a form the ones above do not cover.
    FieldTable& Custom(Reader read, Writer write);

    void Read(T& component, const TemplateValue& fields) const {
        for (auto& f : m_fields) f.read(component, fields);
    }
    void Write(const T& component, TemplateWriter& fields) const {
        for (auto& f : m_fields) f.write(component, fields);
    }

private:
    template <class>
    friend class FieldTable;
    struct Entry {
        Reader read;
        Writer write;
    };
    std::vector<Entry> m_fields;
};

namespace detail {

template <class V>
struct IsSharedPtr : std::false_type {};
template <class R>
struct IsSharedPtr<std::shared_ptr<R>> : std::true_type {
    using Referent = R;
};

// Reads `name` from `fields` as V; false when the field is absent.
template <class V>
bool ReadStoredField(const TemplateValue& fields, const std::string& name, V& out) {
    if constexpr (std::is_enum_v<V>) {
        int n = 0;
        if (!fields.Read(name, n)) return false;
        out = static_cast<V>(n);
        return true;
    } else if constexpr (IsSharedPtr<V>::value) {
        using R = typename IsSharedPtr<V>::Referent;
        TemplateValue v = fields[name];
        if (!v.IsPresent()) return false;
        if constexpr (std::is_base_of_v<Component, R>) out = v.template AsComponent<R>();
        else out = v.template AsAsset<R>();
        return true;
    } else {
        return fields.Read(name, out);
    }
}

template <class V>
void WriteStoredField(TemplateWriter& fields, const std::string& name, const V& value) {
    if constexpr (std::is_enum_v<V>) fields.Set(name, static_cast<int>(value));
    else fields.Set(name, value);
}

} // namespace detail

template <class T>
template <class V, class Get, class Set>
FieldTable<T>& FieldTable<T>::Field(std::string name, Get get, Set set) {
    using Got = std::decay_t<std::invoke_result_t<Get, const T&>>;
    using Stored = std::conditional_t<std::is_void_v<V>, Got, V>;
    m_fields.push_back({[name, set](T& c, const TemplateValue& f) {
                            Stored v{};
                            if (detail::ReadStoredField(f, name, v)) std::invoke(set, c, std::move(v));
                        },
                        [name, get](const T& c, TemplateWriter& f) {
                            detail::WriteStoredField<Got>(f, name, std::invoke(get, c));
                        }});
    return *this;
}

template <class T>
template <class Base>
FieldTable<T>& FieldTable<T>::Include(const FieldTable<Base>& base) {
    static_assert(std::is_base_of_v<Base, T>, "a table includes the fields of a base class");
    for (auto& f : base.m_fields)
        m_fields.push_back({[read = f.read](T& c, const TemplateValue& v) { read(c, v); },
                            [write = f.write](const T& c, TemplateWriter& w) { write(c, w); }});
    return *this;
}

template <class T>
template <class V>
FieldTable<T>& FieldTable<T>::Member(std::string name, V T::*member) {
    return Field(std::move(name), [member](const T& s) -> const V& { return s.*member; },
                 [member](T& s, V v) { s.*member = std::move(v); });
}

template <class T>
template <class Get, class Set, class S>
FieldTable<T>& FieldTable<T>::Record(std::string name, Get get, Set set, const FieldTable<S>& fields) {
    m_fields.push_back({[name, get, set, fields](T& c, const TemplateValue& f) {
                            TemplateValue record = f[name];
                            if (record.IsNull()) return;
                            S value = std::invoke(get, std::as_const(c));
                            fields.Read(value, record);
                            std::invoke(set, c, std::move(value));
                        },
                        [name, get, fields](const T& c, TemplateWriter& f) {
                            f.SetRecord(name, [&](TemplateWriter& record) { fields.Write(std::invoke(get, c), record); });
                        }});
    return *this;
}

template <class T>
template <class E>
FieldTable<T>& FieldTable<T>::Event(std::string name, E event) {
    m_fields.push_back({[name, event](T& c, const TemplateValue& f) { ReadEventField(f, name, event(c)); },
                        [name, event](const T& c, TemplateWriter& f) { WriteEventField(f, name, event(c)); }});
    return *this;
}

template <class T>
FieldTable<T>& FieldTable<T>::Custom(Reader read, Writer write) {
    m_fields.push_back({std::move(read), std::move(write)});
    return *this;
}

} // namespace engine
