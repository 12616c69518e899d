/*
 * Parses template text into a JSON document held as const, checking only that the top level is an
 * object.
 */
#include "engine/assets/ObjectTemplate.h"

#include "engine/assets/AssetJson.h"
#include "engine/core/Errors.h"

#include <nlohmann/json.hpp>

namespace engine {

ObjectTemplate::ObjectTemplate(std::string name, nlohmann::ordered_json document, std::string source)
    : Asset(std::move(name)), m_document(std::make_shared<const nlohmann::ordered_json>(std::move(document))), m_source(std::move(source)) {}

std::shared_ptr<ObjectTemplate> ObjectTemplate::FromJson(std::string name, const std::string& json, std::string source) {
    // Built before `name` and `source` are moved away, so both failure messages can still say
    // where the text came from.
    const std::string what = "template \"" + (source.empty() ? name : source) + "\"";
    auto doc = detail::ParseAssetJson(json, what);
    if (!doc.is_object()) throw InvalidDataException(what + ": not a JSON object");
    return std::make_shared<ObjectTemplate>(std::move(name), std::move(doc), std::move(source));
}

} // namespace engine
