#pragma once
// The ordered list of sorting layers that canvases draw on. A layer later in
// the list draws above every layer before it. The list starts as
// {"Default", "UI"}; a name that is not in the list sorts as "Default".
#include <string>
#include <vector>

namespace engine {

class SortingLayer {
public:
    static const std::vector<std::string>& layers();
    // Replaces the list; "Default" is put first when it is missing.
    static void SetLayers(std::vector<std::string> names);
    // The layer's place in the list (0 for "Default" and unknown names).
    static int GetLayerValueFromName(const std::string& name);
};

} // namespace engine
