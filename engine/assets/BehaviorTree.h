#pragma once
// A behaviour tree of the behaviour-tree package: a JSON tree of nodes under
// "root" (each node an object with an optional "children" array). Instances
// are independent copies of the loaded asset.
#include "engine/assets/Asset.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace engine {

class BehaviorTree final : public Asset {
public:
    // Throws InvalidDataException unless `json` is an object with an object "root".
    static std::shared_ptr<BehaviorTree> FromJson(std::string name, const std::string& json);
    BehaviorTree(std::string name, nlohmann::ordered_json document, int nodeCount)
        : Asset(std::move(name)), m_document(std::move(document)), m_nodeCount(nodeCount) {}

    const char* typeName() const override { return "BehaviorTree"; }
    const nlohmann::ordered_json& root() const { return m_document["root"]; }
    const nlohmann::ordered_json& document() const { return m_document; }
    int nodeCount() const { return m_nodeCount; }
    // A new tree with the same nodes.
    std::shared_ptr<BehaviorTree> Instantiate() const {
        return std::make_shared<BehaviorTree>(name(), m_document, m_nodeCount);
    }

private:
    nlohmann::ordered_json m_document;
    int m_nodeCount;
};

} // namespace engine
