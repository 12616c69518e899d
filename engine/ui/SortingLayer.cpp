/*
 * Holds the layer names in one shared list and turns a name into its signed distance from
 * "Default".
 */
#include "engine/ui/SortingLayer.h"

#include <algorithm>

namespace engine {

namespace {
std::vector<std::string>& L() {
    static std::vector<std::string> layers{"Default", "UI"};
    return layers;
}
} // namespace

const std::vector<std::string>& SortingLayer::layers() { return L(); }

void SortingLayer::SetLayers(std::vector<std::string> names) {
    if (std::find(names.begin(), names.end(), "Default") == names.end()) names.insert(names.begin(), "Default");
    L() = std::move(names);
}

int SortingLayer::GetLayerValueFromName(const std::string& name) {
    auto& l = L();
    auto it = std::find(l.begin(), l.end(), name);
    // SetLayers keeps "Default" in the list, so this recursion ends after one step with 0.
    if (it == l.end()) return GetLayerValueFromName("Default");
    // "Default" may sit anywhere in a custom list: values count from it.
    auto def = std::find(l.begin(), l.end(), "Default");
    // With {"Back", "Default", "UI"}, "Back" gives -1.
    return static_cast<int>(it - l.begin()) - static_cast<int>(def - l.begin());
}

} // namespace engine
