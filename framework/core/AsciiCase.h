#pragma once
// ASCII case helpers for resource paths and bundle names, which are compared
// and lower-cased byte by byte (other bytes of UTF-8 paths stay as they are).
#include <string>
#include <string_view>

namespace vela {

std::string AsciiToLower(std::string_view text);
bool AsciiEqualsIgnoreCase(std::string_view a, std::string_view b);

} // namespace vela
