#pragma once
// An object template ("prefab"): the saved JSON tree of scene objects with
// their components and fields. Instantiate (ObjectTemplates.h) builds a new
// scene tree from it.
#include "engine/assets/Asset.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>

namespace engine {

class ObjectTemplate final : public Asset {
public:
    // Parses the JSON text; throws InvalidDataException when it is not a JSON
    // object or nests deeper than the engine reads. The tree itself is checked
    // when the template is instantiated.
    // `source` says where it was loaded from, for messages (a bundle's asset
    // name, a package path); the name stands in when it is empty.
    static std::shared_ptr<ObjectTemplate> FromJson(std::string name, const std::string& json, std::string source = "");
    ObjectTemplate(std::string name, nlohmann::ordered_json document, std::string source = "");

    const char* typeName() const override { return "ObjectTemplate"; }
    const nlohmann::ordered_json& document() const { return *m_document; }
    const std::string& source() const { return m_source.empty() ? name() : m_source; }

private:
    std::shared_ptr<const nlohmann::ordered_json> m_document; // held apart: the header names JSON types only
    std::string m_source;
};

} // namespace engine
