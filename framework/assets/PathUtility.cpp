/*
 * Joins path parts with one template behind both overloads; an empty list gives an empty string.
 */
#include "framework/assets/PathUtility.h"

namespace vela {

namespace {

template <class Parts>
std::string Join(const Parts& parts) {
    std::string result;
    // Separators go only between parts, so {"a", "", "b"} gives "a//b".
    bool first = true;
    for (const std::string& part : parts) {
        if (!first) result += '/';
        result += part;
        first = false;
    }
    return result;
}

} // namespace

std::string PathUtility::CombineByADS(std::initializer_list<std::string> paths) { return Join(paths); }

std::string PathUtility::CombineByADS(const std::vector<std::string>& paths) { return Join(paths); }

} // namespace vela
