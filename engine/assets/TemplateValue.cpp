/*
 * Reads a JSON node as a typed value and turns a mismatch into an error that names its place.
 * Indexing gives child values that carry a longer path and the same context; the As functions
 * check the node's kind before they convert it. References go through Resolve, which looks in the
 * context's tree or its list of outside objects, while asset paths go to the asset loader. Nothing
 * is cached, so each call checks and resolves again.
 */
#include "engine/assets/TemplateValue.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TemplateContext.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace engine {

using Json = nlohmann::ordered_json;

// Keeps bare pointers to the node and the context, so the JSON document must stay alive and
// unmoved while values made from it are in use. A null node means the field is absent. With a null
// context, errors carry only the field path, and object references cannot be resolved.
TemplateValue::TemplateValue(const Json* node, std::string path, const detail::TemplateReadContext* context)
    : m_node(node), m_path(std::move(path)), m_context(context) {}

void TemplateValue::Fail(const std::string& why) const {
    throw detail::TemplateError(detail::TemplateMessage(m_context ? m_context->templateName : "", m_context ? m_context->location : "",
                                                        m_path, why));
}

// True for an absent field and for a stored null alike; IsPresent tells them apart.
bool TemplateValue::IsNull() const { return !m_node || m_node->is_null(); }

bool TemplateValue::Has(const std::string& field) const { return m_node && m_node->is_object() && m_node->contains(field); }

// Indexing an absent or null value gives another absent value, so nested optional fields need no
// check at each level: with no "a", fields["a"]["b"] is absent and has the path "a.b". A list,
// number or text in that place fails instead.
TemplateValue TemplateValue::operator[](const std::string& field) const {
    std::string path = m_path.empty() ? field : m_path + "." + field;
    if (!m_node || m_node->is_null()) return TemplateValue(nullptr, std::move(path), m_context);
    if (!m_node->is_object()) Fail("is not a record");
    auto it = m_node->find(field);
    return TemplateValue(it == m_node->end() ? nullptr : &*it, std::move(path), m_context);
}

// Stricter than lookup by name: an absent or null list fails here, although size() gives 0 for it.
// A loop bounded by size() never reaches that failure.
TemplateValue TemplateValue::operator[](size_t index) const {
    if (!m_node || !m_node->is_array()) Fail("is not a list");
    if (index >= m_node->size()) Fail("has no element " + std::to_string(index));
    return TemplateValue(&(*m_node)[index], m_path + "[" + std::to_string(index) + "]", m_context);
}

size_t TemplateValue::size() const {
    if (!m_node || m_node->is_null()) return 0;
    if (!m_node->is_array()) Fail("is not a list");
    return m_node->size();
}

const Json& TemplateValue::raw() const {
    // Static, so the reference returned for an absent field stays valid after the call.
    static const Json kNull;
    return m_node ? *m_node : kNull;
}

bool TemplateValue::AsBool() const {
    if (!m_node) Fail("is missing");
    if (!m_node->is_boolean()) Fail("needs true or false");
    return m_node->get<bool>();
}

int64_t TemplateValue::AsInt64() const {
    if (!m_node) Fail("is missing");
    // The parser stores whole numbers without a minus sign as unsigned, so ordinary positive
    // values come this way. The limit is checked before the cast: 9223372036854775808 would
    // otherwise turn negative.
    if (m_node->is_number_unsigned()) {
        if (m_node->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            Fail("the number is too large");
        return static_cast<int64_t>(m_node->get<uint64_t>());
    }
    // Negative whole numbers pass; 2.0 is stored as a floating-point number and fails.
    if (!m_node->is_number_integer()) Fail("needs a whole number");
    return m_node->get<int64_t>();
}

double TemplateValue::AsDouble() const {
    if (!m_node) Fail("is missing");
    if (!m_node->is_number()) Fail("needs a number");
    return m_node->get<double>();
}

std::string TemplateValue::AsString() const {
    if (!m_node) Fail("is missing");
    if (!m_node->is_string()) Fail("needs a text");
    return m_node->get<std::string>();
}

std::vector<float> TemplateValue::AsFloats(size_t count) const {
    if (!m_node) Fail("is missing");
    if (!m_node->is_array() || m_node->size() != count) Fail("needs a list of " + std::to_string(count) + " numbers");
    std::vector<float> out;
    for (auto& v : *m_node) {
        if (!v.is_number()) Fail("needs a list of " + std::to_string(count) + " numbers");
        double d = v.get<double>();
        // Checked while still a double, because converting a value beyond float's range is
        // undefined. 1e39 fails here, while 1e38 fits.
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) Fail("holds a number out of range");
        out.push_back(static_cast<float>(d));
    }
    return out;
}

namespace {

// The object a reference names, or the outside object a clone keeps.
std::shared_ptr<Object> Resolve(const TemplateValue& value, const Json& node, const detail::TemplateReadContext* context,
                                bool wantComponent) {
    if (!node.is_object()) value.Fail("is not a reference");
    // An outside reference is an index into the clone's externs list. With no list, or an index at
    // or past its end, it fails; with two externs only 0 and 1 are accepted. This form takes
    // precedence over "$ref" when a node has both.
    if (auto it = node.find("$extern"); it != node.end()) {
        if (!context || !context->externs || !it->is_number_unsigned() || it->get<uint64_t>() >= context->externs->size())
            value.Fail("broken reference");
        return (*context->externs)[it->get<size_t>()];
    }
    auto ref = node.find("$ref");
    if (ref == node.end() || !ref->is_string()) value.Fail("is not a reference");
    const std::string& path = ref->get_ref<const std::string&>();
    auto object = context ? detail::FindByTemplatePath(context->root, path) : nullptr;
    if (!object) value.Fail("broken reference: no object at \"" + path + "\"");
    auto component = node.find("component");
    // A reference without a component can only stand for the object itself, so it fails where a
    // component is wanted.
    if (component == node.end()) {
        if (wantComponent) value.Fail("broken reference: \"" + path + "\" names no component");
        return object;
    }
    if (!component->is_string()) value.Fail("broken reference: the component type is not a text");
    const std::string& typeName = component->get_ref<const std::string&>();
    // A missing index means the first component of that type.
    size_t index = 0;
    if (auto i = node.find("index"); i != node.end()) {
        if (!i->is_number_unsigned()) value.Fail("broken reference: the component index is not a whole number");
        index = i->get<size_t>();
    }
    const auto* entry = ComponentRegistry::Find(typeName);
    if (!entry) value.Fail("broken reference: unknown component type \"" + typeName + "\"");
    // Counts only live components whose own type is exactly the registered one; derived types do
    // not match. TemplateWriter counts the same way, and the two must stay in step. With
    // components Text, Image, Text and index 1, the first Text raises seen to 1, Image is skipped,
    // and the second Text matches.
    size_t seen = 0;
    for (auto& c : object->components()) {
        if (!c->IsAlive() || detail::TypeOf(*c) != entry->type) continue;
        // When the object is wanted, a component named in the reference must still exist, though
        // only its object is returned.
        if (seen++ == index) return wantComponent ? std::static_pointer_cast<Object>(c) : std::static_pointer_cast<Object>(object);
    }
    value.Fail("broken reference: \"" + path + "\" has no component \"" + typeName + "\"" +
               (index ? " number " + std::to_string(index) : ""));
}

} // namespace

// Also accepts a reference to a component and gives the object it sits on, which matters for
// outside references, where the list may hold either.
std::shared_ptr<GameObject> TemplateValue::AsGameObject() const {
    if (IsNull()) return nullptr;
    auto o = Resolve(*this, *m_node, m_context, false);
    if (auto go = std::dynamic_pointer_cast<GameObject>(o)) return go;
    if (auto c = std::dynamic_pointer_cast<Component>(o)) return c->gameObject();
    Fail("refers to something that is not a scene object");
}

std::shared_ptr<Component> TemplateValue::AsComponentAny() const {
    if (IsNull()) return nullptr;
    auto o = Resolve(*this, *m_node, m_context, true);
    // An outside reference ignores the wanted kind, so the result may be an object or an asset and
    // has to be checked here.
    auto c = std::dynamic_pointer_cast<Component>(o);
    if (!c) Fail("refers to something that is not a component");
    return c;
}

std::shared_ptr<Asset> TemplateValue::AsAssetMatching(bool (*matches)(const Asset&)) const {
    if (IsNull()) return nullptr;
    if (!m_node->is_object()) Fail("is not a reference");
    // An outside asset is taken from the list as it is, without calling matches; AsAsset makes its
    // own type check afterwards.
    if (m_node->contains("$extern")) {
        auto a = std::dynamic_pointer_cast<Asset>(Resolve(*this, *m_node, m_context, false));
        if (!a) Fail("refers to something that is not an asset");
        return a;
    }
    auto it = m_node->find("$asset");
    if (it == m_node->end() || !it->is_string()) Fail("is not an asset reference");
    // The loader is given matches because several assets can share one path, such as a texture and
    // its sprite.
    auto asset = detail::LoadTemplateAsset(it->get<std::string>(), matches);
    if (!asset) Fail("broken reference: no asset of the field's type at \"" + it->get<std::string>() + "\"");
    return asset;
}

// Prefers the registered names, which are the ones templates use, and falls back to the C++ type
// name for an unregistered type.
void TemplateValue::FailWrongType(const std::type_info& wanted, const Component& got) const {
    const auto* wantedEntry = ComponentRegistry::Find(std::type_index(wanted));
    const auto* gotEntry = ComponentRegistry::FindFor(got);
    Fail("refers to a " + (gotEntry ? gotEntry->typeName : detail::TypeNameOf(typeid(got))) + ", not a " +
         (wantedEntry ? wantedEntry->typeName : detail::TypeNameOf(wanted)));
}

} // namespace engine
