#pragma once
// Joins path parts with "/" for resource keys and server addresses, taking the
// parts exactly as they are: no trimming, no collapsing of separators.
//
//   PathUtility::CombineByADS({"RawFiles", "txts/a.txt"})   // "RawFiles/txts/a.txt"
#include <initializer_list>
#include <string>
#include <vector>

namespace vela {

class PathUtility {
public:
    static std::string CombineByADS(std::initializer_list<std::string> paths);
    static std::string CombineByADS(const std::vector<std::string>& paths);
};

} // namespace vela
