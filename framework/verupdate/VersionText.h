#pragma once
// Version texts: two to four "."-separated non-negative 32-bit integers, such
// as 1.2, 1.2.3 or 1.2.3.4, compared component by component. A missing third
// or fourth component ranks below any present one: 1.2 < 1.2.0 < 1.2.0.0.
//
//   vela::VersionText::Compare("1.10.0", "1.9.9");   // > 0
//   vela::VersionText::Compare("1.2", "1.2.0");      // < 0
//   vela::VersionText::Compare("1.x", "1.2");        // throws engine::FormatException
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vela {

class VersionText {
public:
    // The components of `text`, or none when it is not a version text.
    static std::optional<std::vector<uint32_t>> Parse(const std::string& text);
    static bool IsValid(const std::string& text) { return Parse(text).has_value(); }
    // Negative, zero or positive as a is below, equal to or above b. Text that is
    // not a version text raises engine::FormatException naming it.
    static int Compare(const std::string& a, const std::string& b);
};

} // namespace vela
