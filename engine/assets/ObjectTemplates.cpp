/*
 * Builds live scene trees from template JSON, and clones a live tree by writing it to the same
 * JSON form and building from that. TreeBuilder works in passes: it creates the objects and
 * components, queues each component's fields, reads them once the tree is complete, then places
 * and activates the root. TreeWriter does the reverse and gathers references that leave the tree
 * in a list, which the builder borrows for the clone. Both sides depend on the same path scheme,
 * written by TemplatePathPart and resolved by FindByTemplatePath.
 */
#include "engine/assets/ObjectTemplates.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TemplateContext.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Errors.h"

#include <nlohmann/json.hpp>

#include <cxxabi.h>

#include <cstdlib>
#include <optional>

namespace engine {

using Json = nlohmann::ordered_json;

namespace detail {

// Empty parts are left out: a document without "root" gives `template "X": field "root": the
// template has no top object`.
std::string TemplateMessage(const std::string& templateName, const std::string& location, const std::string& field,
                            const std::string& why) {
    std::string m = "template \"" + templateName + "\"";
    if (!location.empty()) m += ": " + location;
    if (!field.empty()) m += ": field \"" + field + "\"";
    return m + ": " + why;
}

namespace {

// "name[n]" splits into ("name", n); none for anything else.
std::optional<std::pair<std::string, size_t>> IndexedPart(const std::string& part) {
    if (part.size() < 3 || part.back() != ']') return std::nullopt;
    size_t open = part.rfind('[');
    // Needs one to nine digits between the brackets, so "Btn[]" is refused and the number cannot
    // overflow. For "Btn[12]", `open` is 3 and the digits sit at 4 and 5.
    if (open == std::string::npos || open + 2 > part.size() - 1 || part.size() - 1 - (open + 1) > 9) return std::nullopt;
    size_t n = 0;
    for (size_t i = open + 1; i + 1 < part.size(); ++i) {
        if (part[i] < '0' || part[i] > '9') return std::nullopt;
        n = n * 10 + static_cast<size_t>(part[i] - '0');
    }
    return std::make_pair(part.substr(0, open), n);
}

// Destroyed objects never match, which keeps them out of both the lookup and the sibling count.
bool Named(const std::shared_ptr<Transform>& t, const std::string& name) {
    auto go = t->gameObject();
    return go && go->IsAlive() && go->name() == name;
}

} // namespace

// Walks down from `root` one part at a time. Empty parts are skipped, so "a//b" equals "a/b" and
// an empty path gives `root` itself. A child whose whole name equals the part wins over the
// indexed reading: "Btn[1]" first looks for a child of that very name, then for the second live
// child named "Btn".
std::shared_ptr<GameObject> FindByTemplatePath(const std::shared_ptr<GameObject>& root, const std::string& path) {
    if (!root) return nullptr;
    auto current = root->transform();
    size_t start = 0;
    while (start < path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        const std::string part = path.substr(start, slash - start);
        start = slash + 1;
        if (part.empty()) continue;
        std::shared_ptr<Transform> next;
        for (auto& child : current->children())
            if (Named(child, part)) {
                next = child;
                break;
            }
        if (!next) {
            if (auto indexed = IndexedPart(part)) {
                size_t wanted = indexed->second;
                // `wanted` drops only on a name match, because && stops earlier for other
                // children; with "Btn[1]" the first "Btn" takes it from 1 to 0 and the second is
                // chosen.
                for (auto& child : current->children())
                    if (Named(child, indexed->first) && wanted-- == 0) {
                        next = child;
                        break;
                    }
            }
        }
        if (!next) return nullptr;
        current = next;
    }
    return current->gameObject();
}

// Counts the live siblings of the same name that stand before `child`: the first "Btn" stays
// "Btn", the third becomes "Btn[2]". The result depends on sibling order, so it holds only until
// siblings are moved, renamed or destroyed.
std::string TemplatePathPart(const std::shared_ptr<Transform>& child) {
    auto parent = child->parent();
    const std::string name = child->gameObject()->name();
    int before = 0;
    if (parent)
        for (auto& sibling : parent->children()) {
            if (sibling == child) break;
            if (Named(sibling, name)) ++before;
        }
    return before == 0 ? name : name + "[" + std::to_string(before) + "]";
}

std::string TypeNameOf(std::type_index type) {
    int status = 0;
    // The demangler returns a malloc'ed buffer, or null on failure. The text is copied before the
    // buffer is freed, and the raw type name stands in when demangling fails.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    return name;
}

namespace {
TemplateAssetLoader& AssetLoader() {
    static auto* loader = new TemplateAssetLoader();
    return *loader;
}
} // namespace

// A loader that has been set replaces Resources entirely: when it finds nothing, Resources is not
// tried. Setting an empty loader brings Resources back.
std::shared_ptr<Asset> LoadTemplateAsset(const std::string& path, bool (*matches)(const Asset&)) {
    auto& loader = AssetLoader();
    return loader ? loader(path, matches) : Resources::LoadMatching(path, matches);
}

} // namespace detail

void SetTemplateAssetLoader(TemplateAssetLoader loader) { detail::AssetLoader() = std::move(loader); }

namespace detail {

} // namespace detail

namespace {

// The root has depth 0, so a tree may have 101 levels; the limit bounds the recursion in
// BuildObject.
constexpr int kMaxObjectDepth = 100;

// Builds one tree: objects and components first, then every field, then
// placement and activation. Anything that fails takes the whole tree with it.
class TreeBuilder {
public:
    // `externs` is borrowed and must outlive the builder; it is null for a stored template. The
    // pending list is not reset, so each builder serves one Build.
    TreeBuilder(std::string templateName, const std::vector<std::shared_ptr<Object>>* externs) {
        m_context.templateName = std::move(templateName);
        m_context.externs = externs;
    }

    // The root stays inactive until its fields are read and its parent is set, so activation comes
    // last. Children hang under the root from the moment they are created, which lets the catch
    // block remove a half-built tree by destroying the root alone.
    std::shared_ptr<GameObject> Build(const Json& document, const std::shared_ptr<Transform>& parent) {
        try {
            if (!document.is_object() || !document.contains("root"))
                Fail("", "root", "the template has no top object");
            const Json& root = document["root"];
            BuildObject(root, nullptr, "", 0);
            ReadFields();
            bool active = true;
            if (root.contains("active")) active = root["active"].get<bool>(); // checked while building
            m_context.root->SetName(m_context.root->name() + "(Clone)");
            if (parent) m_context.root->transform()->SetParent(parent, false);
            m_context.root->SetActive(active);
            return m_context.root;
        } catch (...) {
            if (m_context.root) Object::DestroyImmediate(m_context.root);
            throw;
        }
    }

private:
    // A component waiting for its fields. `fields` points into the document and `entry` into the
    // registry, so neither may change or go away before ReadFields has run.
    struct Pending {
        std::shared_ptr<Component> component;
        const ComponentRegistry::Entry* entry;
        const Json* fields;
        std::string location;
    };

    [[noreturn]] void Fail(const std::string& location, const std::string& field, const std::string& why) const {
        throw detail::TemplateError(detail::TemplateMessage(m_context.templateName, location, field, why));
    }

    void BuildObject(const Json& node, const std::shared_ptr<Transform>& parent, const std::string& objectPath, int depth) {
        // The object's own path is not known yet, so these first checks report the path of its
        // parent, which is empty for the root.
        const std::string where = "object \"" + objectPath + "\"";
        if (depth > kMaxObjectDepth) Fail(where, "", "objects nest deeper than " + std::to_string(kMaxObjectDepth));
        if (!node.is_object()) Fail(where, "", "is not a JSON object");
        std::string name = "GameObject";
        if (auto it = node.find("name"); it != node.end()) {
            if (!it->is_string()) Fail(where, "name", "needs a text");
            name = it->get<std::string>();
        }
        bool active = true;
        if (auto it = node.find("active"); it != node.end()) {
            if (!it->is_boolean()) Fail(where, "active", "needs true or false");
            active = it->get<bool>();
        }
        auto go = GameObject::Create(name);
        if (!parent) {
            m_context.root = go;
            go->SetActive(false); // until every field is read
        } else {
            go->transform()->SetParent(parent, false);
            go->SetActive(active);
        }
        // Needs the object to be attached already, since the index is counted among its siblings:
        // a second "Btn" under "Root" gets "Root/Btn[1]".
        const std::string path = objectPath.empty() ? name : objectPath + "/" + detail::TemplatePathPart(go->transform());
        const std::string location = "object \"" + path + "\"";

        if (auto it = node.find("components"); it != node.end()) {
            if (!it->is_array()) Fail(location, "components", "is not a list");
            bool transformSeen = false;
            for (size_t i = 0; i < it->size(); ++i) AddComponent(*go, (*it)[i], i, location, transformSeen);
        }
        if (auto it = node.find("children"); it != node.end()) {
            if (!it->is_array()) Fail(location, "children", "is not a list");
            for (auto& child : *it) BuildObject(child, go->transform(), path, depth + 1);
        }
    }

    void AddComponent(GameObject& go, const Json& c, size_t i, const std::string& location, bool& transformSeen) {
        const std::string at = "components[" + std::to_string(i) + "]";
        if (!c.is_object()) Fail(location, at, "is not a JSON object");
        auto type = c.find("type");
        if (type == c.end() || !type->is_string()) Fail(location, at + ".type", "needs a component type");
        const std::string& typeName = type->get_ref<const std::string&>();
        const auto* entry = ComponentRegistry::Find(typeName);
        if (!entry) Fail(location, at + ".type", "unknown component type \"" + typeName + "\"");

        std::shared_ptr<Component> component;
        // A game object already has its transform, so a "Transform" record fills that one instead
        // of creating another.
        if (entry->type == std::type_index(typeid(Transform))) {
            component = go.transform();
        } else {
            component = entry->create();
            if (!component) Fail(location, at + ".type", "the factory of \"" + typeName + "\" made no component");
        }
        // The cast also catches types derived from Transform, so one object cannot list both a
        // plain and a derived one.
        if (std::dynamic_pointer_cast<Transform>(component)) {
            if (transformSeen) Fail(location, at + ".type", "an object has one transform");
            transformSeen = true;
        }
        if (component != go.transform()) {
            try {
                go.AddComponentInstance(component);
            } catch (const Exception& e) {
                Fail(location, at + ".type", e.what());
            }
        }
        if (auto enabled = c.find("enabled"); enabled != c.end()) {
            if (!enabled->is_boolean()) Fail(location, at + ".enabled", "needs true or false");
            // For a component that is not a Behaviour, "enabled" is still checked for its type but
            // has no effect.
            if (auto behaviour = std::dynamic_pointer_cast<Behaviour>(component)) behaviour->SetEnabled(enabled->get<bool>());
        }
        // Missing and null "fields" both leave this pointer null; the component is queued all the
        // same and its reader still runs.
        const Json* fields = nullptr;
        if (auto f = c.find("fields"); f != c.end() && !f->is_null()) {
            if (!f->is_object()) Fail(location, at + ".fields", "is not a record");
            fields = &*f;
        }
        m_pending.push_back({component, entry, fields, location + ", component \"" + typeName + "\""});
    }

    // Runs after the whole tree exists, so a field can refer to an object that comes later in the
    // document. Components are read in document order, an object's own before those of its
    // children.
    void ReadFields() {
        for (auto& p : m_pending) {
            m_context.location = p.location;
            TemplateValue fields(p.fields, "", &m_context);
            try {
                // A TemplateError already carries its full message and passes through; other
                // standard exceptions get the component's location added.
                p.entry->read(*p.component, fields);
            } catch (const detail::TemplateError&) {
                throw;
            } catch (const std::exception& e) {
                Fail(p.location, "", std::string("its fields cannot be read: ") + e.what());
            }
        }
        m_context.location.clear();
    }

    detail::TemplateReadContext m_context;
    std::vector<Pending> m_pending;
};

// Writes a live tree in template form; references outside it become externs.
class TreeWriter {
public:
    // Paths are collected for the whole tree before any component is written, so a reference to an
    // object further on is already known as internal.
    Json Write(const std::shared_ptr<GameObject>& root) {
        CollectPaths(root->transform(), "");
        Json document;
        document["root"] = WriteObject(*root);
        return document;
    }

    const std::vector<std::shared_ptr<Object>>& externs() const { return m_context.externs; }

private:
    // Paths are relative to the cloned root, whose own path is empty, as FindByTemplatePath
    // expects. Destroyed children are skipped here, in the index count and in WriteObject, so
    // "Panel/Btn[1]" means the same object in the clone.
    void CollectPaths(const std::shared_ptr<Transform>& t, const std::string& path) {
        m_context.paths.emplace(t->gameObject().get(), path);
        for (auto& child : t->children()) {
            if (!IsAlive(child->gameObject())) continue;
            const std::string part = detail::TemplatePathPart(child);
            CollectPaths(child, path.empty() ? part : path + "/" + part);
        }
    }

    // Saves activeSelf, the object's own flag, so an object that is inactive only through its
    // parent is written as active. A component of an unregistered type stops the clone here,
    // before any new object is created.
    Json WriteObject(const GameObject& go) {
        Json node{{"name", go.name()}, {"active", go.activeSelf()}};
        Json components = Json::array();
        for (auto& c : go.components()) {
            if (!c->IsAlive()) continue;
            const auto* entry = ComponentRegistry::FindFor(*c);
            if (!entry)
                throw InvalidOperationException("cannot clone \"" + go.name() + "\": its component of type " +
                                                detail::TypeNameOf(detail::TypeOf(*c)) + " is not registered");
            Json component{{"type", entry->typeName}};
            if (auto behaviour = std::dynamic_pointer_cast<Behaviour>(c)) component["enabled"] = behaviour->enabled();
            Json fields = Json::object();
            TemplateWriter writer(&fields, &m_context);
            entry->write(*c, writer);
            component["fields"] = std::move(fields);
            components.push_back(std::move(component));
        }
        node["components"] = std::move(components);
        Json children = Json::array();
        for (auto& child : go.transform()->children())
            if (auto cgo = child->gameObject(); IsAlive(cgo)) children.push_back(WriteObject(*cgo));
        node["children"] = std::move(children);
        return node;
    }

    detail::TemplateWriteContext m_context;
};

} // namespace

std::shared_ptr<GameObject> Instantiate(const std::shared_ptr<ObjectTemplate>& objectTemplate,
                                        const std::shared_ptr<Transform>& parent) {
    if (!objectTemplate) throw ArgumentNullException("objectTemplate");
    if (!objectTemplate->IsAlive()) throw InvalidOperationException("the template \"" + objectTemplate->source() + "\" has been unloaded");
    return TreeBuilder(objectTemplate->source(), nullptr).Build(objectTemplate->document(), parent);
}

// `document` and `writer` have to live until Build returns, because the builder keeps pointers
// into both. The new name is the original's plus "(Clone)", so cloning "A(Clone)" gives
// "A(Clone)(Clone)".
std::shared_ptr<GameObject> Instantiate(const std::shared_ptr<GameObject>& original, const std::shared_ptr<Transform>& parent) {
    if (!original) throw ArgumentNullException("original");
    if (!original->IsAlive()) throw InvalidOperationException("cannot clone the destroyed object \"" + original->name() + "\"");
    TreeWriter writer;
    Json document = writer.Write(original);
    auto clone = TreeBuilder("clone of \"" + original->name() + "\"", &writer.externs()).Build(document, parent);
    // Without a parent the local scale is also the world scale, so it takes the original's lossy
    // scale: an original of scale 1 under a parent of scale 2 gives a clone of scale 2.
    if (!parent) {
        // A clone without a parent stands where the original stands.
        clone->transform()->SetLocalScale(original->transform()->lossyScale());
        clone->transform()->SetPosition(original->transform()->position());
    }
    return clone;
}

} // namespace engine
