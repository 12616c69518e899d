/*
 * Parses template text and checks only that its top value is an object; a missing root or unknown
 * component shows up at instantiation. Messages name the source, or the asset's name without one.
 */
#include "engine/assets/ObjectTemplate.h"

#include "engine/assets/AssetJson.h"
#include "engine/core/Errors.h"

namespace engine {

std::shared_ptr<ObjectTemplate> ObjectTemplate::FromJson(std::string name, const std::string& json, std::string source) {
    const std::string what = "template \"" + (source.empty() ? name : source) + "\"";
    auto doc = detail::ParseAssetJson(json, what);
    if (!doc.is_object()) throw InvalidDataException(what + ": not a JSON object");
    return std::make_shared<ObjectTemplate>(std::move(name), std::move(doc), std::move(source));
}

} // namespace engine
