/*
 * Writes a component's fields into one JSON object, in the forms TemplateValue reads back. Plain
 * values are stored directly, while references go through the ReferenceTo overloads: null when not
 * alive, a path when inside the written tree, otherwise a number in the context's externs list.
 * Nested records and list elements get a child writer with the same context, so outside references
 * share one numbering across the whole tree.
 */
#include "engine/assets/TemplateWriter.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TemplateContext.h"

#include <nlohmann/json.hpp>

namespace engine {

using Json = nlohmann::ordered_json;

namespace {

Json Extern(const detail::TemplateWriteContext* context, const std::shared_ptr<Object>& object) {
    if (!context) throw InvalidOperationException("a reference outside the object cannot be written here");
    // The current list size is the number a new object will get; emplace keeps the old entry if
    // there is one. Objects A, B, A get 0, 1, 0. The list holds shared pointers, so a listed
    // object's address cannot be reused for another while the index still uses it as a key.
    auto [it, added] = context->externIndex.emplace(object.get(), context->externs.size());
    if (added) context->externs.push_back(object);
    return Json{{"$extern", it->second}};
}

Json ReferenceTo(const detail::TemplateWriteContext* context, const std::shared_ptr<GameObject>& object) {
    if (!IsAlive(object)) return nullptr;
    if (context)
        if (auto it = context->paths.find(object.get()); it != context->paths.end()) return Json{{"$ref", it->second}};
    // Reached for an object outside the tree, and for any live object when there is no context, in
    // which case Extern throws.
    return Extern(context, object);
}

Json ReferenceTo(const detail::TemplateWriteContext* context, const std::shared_ptr<Component>& component) {
    if (!IsAlive(component)) return nullptr;
    auto object = component->gameObject();
    if (context && object) {
        if (auto it = context->paths.find(object.get()); it != context->paths.end()) {
            // The type must be registered only for components inside the tree, since those are
            // written by type name; outside ones are written by number.
            const auto* entry = ComponentRegistry::FindFor(*component);
            if (!entry)
                throw InvalidOperationException("cannot refer to a component of the unregistered type " +
                                                detail::TypeNameOf(detail::TypeOf(*component)));
            // Counts the live components of the same type before this one, matching how
            // TemplateValue resolves the index. For the second Text in Text, Image, Text it is 1.
            // Zero is left out because the reader assumes it.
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
    return Extern(context, component);
}

Json ReferenceTo(const detail::TemplateWriteContext* context, const std::shared_ptr<Asset>& asset) {
    if (!IsAlive(asset)) return nullptr;
    return Extern(context, asset);
}

} // namespace

// Needs a non-null target that outlives the writer. Fields already in an object are kept; any
// other kind of value is replaced by an empty object.
TemplateWriter::TemplateWriter(Json* out, const detail::TemplateWriteContext* context) : m_out(out), m_context(context) {
    if (!m_out->is_object()) *m_out = Json::object();
}

void TemplateWriter::Set(const std::string& field, bool v) { (*m_out)[field] = v; }
void TemplateWriter::Set(const std::string& field, int v) { (*m_out)[field] = v; }
void TemplateWriter::Set(const std::string& field, int64_t v) { (*m_out)[field] = v; }
// Widening to double loses nothing, so casting back to float on reading gives the same value.
void TemplateWriter::Set(const std::string& field, float v) { (*m_out)[field] = v; }
void TemplateWriter::Set(const std::string& field, double v) { (*m_out)[field] = v; }
void TemplateWriter::Set(const std::string& field, const char* v) { (*m_out)[field] = std::string(v); }
void TemplateWriter::Set(const std::string& field, const std::string& v) { (*m_out)[field] = v; }
// The braces make a JSON array. The element order in these overloads must match the order in which
// TemplateValue's As functions read them.
void TemplateWriter::Set(const std::string& field, Vector2 v) { (*m_out)[field] = {v.x, v.y}; }
void TemplateWriter::Set(const std::string& field, Vector3 v) { (*m_out)[field] = {v.x, v.y, v.z}; }
void TemplateWriter::Set(const std::string& field, Vector4 v) { (*m_out)[field] = {v.x, v.y, v.z, v.w}; }
void TemplateWriter::Set(const std::string& field, Quaternion v) { (*m_out)[field] = {v.x, v.y, v.z, v.w}; }
void TemplateWriter::Set(const std::string& field, Color v) { (*m_out)[field] = {v.r, v.g, v.b, v.a}; }
void TemplateWriter::Set(const std::string& field, Rect v) { (*m_out)[field] = {v.x, v.y, v.width, v.height}; }

void TemplateWriter::Set(const std::string& field, const std::shared_ptr<GameObject>& object) {
    (*m_out)[field] = ReferenceTo(m_context, object);
}
void TemplateWriter::Set(const std::string& field, const std::shared_ptr<Component>& component) {
    (*m_out)[field] = ReferenceTo(m_context, component);
}
void TemplateWriter::Set(const std::string& field, const std::shared_ptr<Asset>& asset) {
    (*m_out)[field] = ReferenceTo(m_context, asset);
}

void TemplateWriter::SetRaw(const std::string& field, Json value) { (*m_out)[field] = std::move(value); }

// Lets a list without elements be saved as a present, empty field; otherwise it would look absent
// to the reader. Call it before appending, as it discards what the field held.
void TemplateWriter::SetEmptyList(const std::string& field) { (*m_out)[field] = Json::array(); }

// The record is filled apart and stored only when the callback returns, so a throw leaves the
// field as it was. It also lets the callback add fields to this writer, which could move the ones
// already stored.
void TemplateWriter::SetRecord(const std::string& field, const std::function<void(TemplateWriter&)>& write) {
    Json record = Json::object();
    TemplateWriter child(&record, m_context);
    write(child);
    (*m_out)[field] = std::move(record);
}

void TemplateWriter::AppendRecord(const std::string& field, const std::function<void(TemplateWriter&)>& write) {
    Json record = Json::object();
    TemplateWriter child(&record, m_context);
    write(child);
    if (!m_out->contains(field)) (*m_out)[field] = Json::array();
    (*m_out)[field].push_back(std::move(record));
}

// A writer can only set named fields, so the callback sets its value under kElement in a temporary
// object, and that value alone is appended. Setting 5 there turns [3] into [3, 5]; setting nothing
// appends null. A field not there yet becomes a list on the first append.
void TemplateWriter::AppendValue(const std::string& field, const std::function<void(TemplateWriter&)>& write) {
    Json holder = Json::object();
    TemplateWriter child(&holder, m_context);
    write(child);
    (*m_out)[field].push_back(std::move(holder[kElement]));
}

} // namespace engine
