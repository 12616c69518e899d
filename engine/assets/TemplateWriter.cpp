/*
 * Turns live references into the JSON forms a template stores. A dead or null reference becomes
 * null, a target whose object has a path in the context becomes a "$ref", and what remains goes
 * through Extern, which numbers it in the context's shared list. Without a context, a live
 * reference cannot be written and throws.
 */
#include "engine/assets/TemplateWriter.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TemplateContext.h"

namespace engine {

using Json = nlohmann::ordered_json;

namespace {

Json Extern(const detail::TemplateWriteContext* context, const std::shared_ptr<Object>& object) {
    if (!context) throw InvalidOperationException("a reference outside the object cannot be written here");
    // The size is taken before the push, so the number equals the object's position in externs. A
    // repeated object keeps its first number and is not added again.
    auto [it, added] = context->externIndex.emplace(object.get(), context->externs.size());
    if (added) context->externs.push_back(object);
    return Json{{"$extern", it->second}};
}

} // namespace

TemplateWriter::TemplateWriter(Json* out, const detail::TemplateWriteContext* context) : m_out(out), m_context(context) {
    // Fields already in an object stay; any other value is replaced by an empty object.
    if (!m_out->is_object()) *m_out = Json::object();
}

Json TemplateWriter::ValueOf(const std::shared_ptr<GameObject>& object) const {
    if (!IsAlive(object)) return nullptr;
    if (m_context)
        if (auto it = m_context->paths.find(object.get()); it != m_context->paths.end()) return Json{{"$ref", it->second}};
    return Extern(m_context, object);
}

Json TemplateWriter::ValueOf(const std::shared_ptr<Component>& component) const {
    if (!IsAlive(component)) return nullptr;
    auto object = component->gameObject();
    if (m_context && object) {
        if (auto it = m_context->paths.find(object.get()); it != m_context->paths.end()) {
            const auto* entry = ComponentRegistry::FindFor(*component);
            if (!entry)
                throw InvalidOperationException("cannot refer to a component of the unregistered type " +
                                                detail::TypeNameOf(detail::TypeOf(*component)));
            // Counts the live components of the same type ahead of this one: the third gets index
            // 2, and the first gets no "index" key.
            size_t index = 0;
            for (auto& c : object->components()) {
                if (c == component) break;
                if (c->IsAlive() && detail::TypeOf(*c) == entry->type) ++index;
            }
            Json ref{{"$ref", it->second}, {"component", entry->typeName}};
            if (index) ref["index"] = index;
            return ref;
        }
    }
    return Extern(m_context, component);
}

Json TemplateWriter::ValueOf(const std::shared_ptr<Asset>& asset) const {
    if (!IsAlive(asset)) return nullptr;
    return Extern(m_context, asset);
}

} // namespace engine
