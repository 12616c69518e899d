#pragma once
// Component types that object templates can hold: a type name, a factory, a
// field reader (template -> component) and a field writer (component ->
// template, for cloning live objects). The framework, the shell and game
// modules register their own; the engine registers "Transform". A module that
// is unloaded unregisters its types first.
//
//   engine::ComponentRegistry::Register<MyView>("MyView", engine::FieldTable<MyView>()
//       .Field("m_Speed", &MyView::speed, &MyView::SetSpeed));
#include "engine/assets/FieldTable.h"
#include "engine/assets/TemplateValue.h"
#include "engine/assets/TemplateWriter.h"
#include "engine/core/Component.h"

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace engine {

class ComponentRegistry {
public:
    struct Entry {
        std::string typeName;
        std::type_index type;
        std::function<std::shared_ptr<Component>()> create;
        std::function<void(Component&, const TemplateValue&)> read;
        std::function<void(const Component&, TemplateWriter&)> write;
    };

    // A later registration under the same name, or of the same type, replaces
    // the earlier one. T needs a public parameterless constructor.
    template <class T>
    static void Register(const std::string& typeName, std::function<void(T&, const TemplateValue&)> read,
                         std::function<void(const T&, TemplateWriter&)> write) {
        static_assert(std::is_base_of_v<Component, T>, "only components can be registered");
        Add(Entry{typeName, std::type_index(typeid(T)), [] { return std::static_pointer_cast<Component>(std::make_shared<T>()); },
                  [read](Component& c, const TemplateValue& f) { if (read) read(static_cast<T&>(c), f); },
                  [write](const Component& c, TemplateWriter& f) { if (write) write(static_cast<const T&>(c), f); }});
    }
    // A type whose saved fields are declared once, for reading and writing.
    template <class T>
    static void Register(const std::string& typeName, FieldTable<T> fields) {
        auto table = std::make_shared<const FieldTable<T>>(std::move(fields));
        Register<T>(
            typeName, [table](T& c, const TemplateValue& f) { table->Read(c, f); },
            [table](const T& c, TemplateWriter& f) { table->Write(c, f); });
    }
    // A type without saved fields.
    template <class T>
    static void Register(const std::string& typeName) {
        Register<T>(typeName, nullptr, nullptr);
    }
    static bool Unregister(const std::string& typeName);

    // Null when nothing is registered.
    static const Entry* Find(const std::string& typeName);
    static const Entry* Find(std::type_index type);
    // The entry of the component's own (most derived) type.
    static const Entry* FindFor(const Component& component) { return Find(std::type_index(typeid(component))); }
    static std::vector<std::string> RegisteredTypeNames();

private:
    static void Add(Entry entry);
};

} // namespace engine
