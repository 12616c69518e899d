/*
 * Keeps one process-wide table of component types that can be searched by name or by C++ type.
 * Both maps in Registry describe the same pairs, one name to one type, so each change has to
 * update both.
 */
#include "engine/assets/ComponentRegistry.h"

#include "engine/assets/TransformFields.h"
#include "engine/core/Errors.h"
#include "engine/core/Transform.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace engine {

namespace {

struct Registry {
    std::map<std::string, ComponentRegistry::Entry> byName;
    std::unordered_map<std::type_index, std::string> nameOfType;

    // The newest registration wins, and whatever clashes with it goes. With A for T1 and B for T2,
    // adding A for T2 drops T1 from nameOfType, then B from byName, leaving just A for T2.
    void Add(ComponentRegistry::Entry entry) {
        if (auto old = byName.find(entry.typeName); old != byName.end()) nameOfType.erase(old->second.type);
        if (auto oldName = nameOfType.find(entry.type); oldName != nameOfType.end()) byName.erase(oldName->second);
        nameOfType[entry.type] = entry.typeName;
        // The key is copied first because the entry, with its own typeName, is moved in the same
        // call.
        std::string name = entry.typeName;
        byName.insert_or_assign(std::move(name), std::move(entry));
    }
};

// The engine core's own components.
void AddCoreComponents(Registry& r) {
    r.Add({"Transform", std::type_index(typeid(Transform)), [] { return std::make_shared<Transform>(); },
           [](Component& c, const TemplateValue& f) { ReadTransformFields(static_cast<Transform&>(c), f); },
           [](const Component& c, TemplateWriter& f) { WriteTransformFields(static_cast<const Transform&>(c), f); }});
}

// Built on first use and never deleted, so it remains usable while other static objects are
// destroyed. The core components go in through the Registry itself; ComponentRegistry::Add would
// call R() again during its own initialisation.
Registry& R() {
    static Registry* registry = [] {
        auto* r = new Registry();
        AddCoreComponents(*r);
        return r;
    }();
    return *registry;
}

} // namespace

void ComponentRegistry::Add(Entry entry) {
    if (entry.typeName.empty()) throw ArgumentException("a component type needs a name");
    R().Add(std::move(entry));
}

bool ComponentRegistry::Unregister(const std::string& typeName) {
    auto& r = R();
    auto it = r.byName.find(typeName);
    if (it == r.byName.end()) return false;
    // The type is read from the entry, so this has to happen before the entry is erased.
    r.nameOfType.erase(it->second.type);
    r.byName.erase(it);
    return true;
}

// The pointer stays valid while other names are added, as map nodes don't move, but not after this
// entry is unregistered or displaced.
const ComponentRegistry::Entry* ComponentRegistry::Find(const std::string& typeName) {
    auto& r = R();
    auto it = r.byName.find(typeName);
    return it == r.byName.end() ? nullptr : &it->second;
}

const ComponentRegistry::Entry* ComponentRegistry::Find(std::type_index type) {
    auto& r = R();
    auto it = r.nameOfType.find(type);
    return it == r.nameOfType.end() ? nullptr : Find(it->second);
}

// Names come out sorted, the order of the map, not in order of registration.
std::vector<std::string> ComponentRegistry::RegisteredTypeNames() {
    std::vector<std::string> names;
    for (auto& [name, entry] : R().byName) names.push_back(name);
    return names;
}

} // namespace engine
