/*
 * Checks an asset name part by part and returns the first problem as text for an error message.
 */
#include "engine/assets/BundleFormat.h"

namespace engine::detail {

std::string BundleAssetNameProblem(const std::string& name) {
    if (name.empty()) return "the name is empty";
    if (name == kBundleIndexEntry) return "the name is reserved for the bundle index";
    if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
        return "the name holds a backslash or NUL";
    // Each round tests one part between slashes. "Assets/UI/" gives "Assets", "UI" and an empty
    // last part, so it is refused; a leading slash fails in the first round.
    size_t start = 0;
    while (true) {
        size_t slash = name.find('/', start);
        std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return "the name has an empty, \".\" or \"..\" part";
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return "";
}

} // namespace engine::detail
