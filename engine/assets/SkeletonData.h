#pragma once
// Skeleton data of the skeletal-animation runtime: the skeleton's JSON
// document and the names of its animations (in document order).
#include "engine/assets/Asset.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <vector>

namespace engine {

class SkeletonData final : public Asset {
public:
    // Throws InvalidDataException unless `json` is an object whose optional
    // "animations" member is an object.
    static std::shared_ptr<SkeletonData> FromJson(std::string name, const std::string& json);
    SkeletonData(std::string name, nlohmann::ordered_json document, std::vector<std::string> animations);

    const char* typeName() const override { return "SkeletonData"; }
    const nlohmann::ordered_json& document() const { return *m_document; }
    const std::vector<std::string>& animationNames() const { return m_animations; }
    bool HasAnimation(const std::string& name) const;

private:
    std::shared_ptr<const nlohmann::ordered_json> m_document; // held apart: the header names JSON types only
    std::vector<std::string> m_animations;
};

} // namespace engine
