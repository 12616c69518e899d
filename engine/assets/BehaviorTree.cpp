/*
 * Checks a behaviour tree document and counts its nodes once at load, then moves document and
 * count into the asset.
 */
#include "engine/assets/BehaviorTree.h"

#include "engine/assets/AssetJson.h"
#include "engine/core/Errors.h"

#include <vector>

namespace engine {

std::shared_ptr<BehaviorTree> BehaviorTree::FromJson(std::string name, const std::string& json) {
    const std::string what = "behaviour tree \"" + name + "\"";
    auto doc = detail::ParseAssetJson(json, what);
    // The contains test must precede the lookup, because operator[] on a non-const document would
    // insert a missing "root".
    if (!doc.is_object() || !doc.contains("root") || !doc["root"].is_object())
        throw InvalidDataException(what + ": needs an object \"root\"");
    // Count the nodes without recursion; every node must be an object.
    int count = 0;
    // These pointers lead into doc, so it must not change or be moved until the loop ends. A root
    // with two children, one having a child itself, counts 4.
    std::vector<const nlohmann::ordered_json*> stack{&doc["root"]};
    while (!stack.empty()) {
        const auto* node = stack.back();
        stack.pop_back();
        if (!node->is_object()) throw InvalidDataException(what + ": a node is not an object");
        ++count;
        if (auto it = node->find("children"); it != node->end()) {
            if (!it->is_array()) throw InvalidDataException(what + ": \"children\" is not an array");
            for (auto& child : *it) stack.push_back(&child);
        }
    }
    return std::make_shared<BehaviorTree>(std::move(name), std::move(doc), count);
}

} // namespace engine
