/*
 * Checks a skeleton's JSON, gathers its animation names once in FromJson, and keeps both behind
 * read-only access, so HasAnimation searches a plain list instead of the document.
 */
#include "engine/assets/SkeletonData.h"

#include "engine/assets/AssetJson.h"
#include "engine/core/Errors.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace engine {

SkeletonData::SkeletonData(std::string name, nlohmann::ordered_json document, std::vector<std::string> animations)
    : Asset(std::move(name)),
      m_document(std::make_shared<const nlohmann::ordered_json>(std::move(document))),
      m_animations(std::move(animations)) {}

std::shared_ptr<SkeletonData> SkeletonData::FromJson(std::string name, const std::string& json) {
    // Built before name is moved into the new object, since the errors below still need it.
    const std::string what = "skeleton data \"" + name + "\"";
    auto doc = detail::ParseAssetJson(json, what);
    if (!doc.is_object()) throw InvalidDataException(what + ": not a JSON object");
    std::vector<std::string> animations;
    // Without this member the skeleton has no animations and still loads; an explicit null is
    // present but not an object, so it fails.
    if (auto it = doc.find("animations"); it != doc.end()) {
        if (!it->is_object()) throw InvalidDataException(what + ": \"animations\" is not an object");
        for (auto& [key, value] : it->items()) animations.push_back(key);
    }
    return std::make_shared<SkeletonData>(std::move(name), std::move(doc), std::move(animations));
}

// Compares names exactly, case included, walking the list from the front.
bool SkeletonData::HasAnimation(const std::string& name) const {
    return std::find(m_animations.begin(), m_animations.end(), name) != m_animations.end();
}

} // namespace engine
