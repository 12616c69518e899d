#pragma once
// AspectType: how an aspect ratio (width / height) compares with the design
// aspect of the UI.
#include <string>

namespace vela {

enum class AspectType {
    Wide = 0,     // wider than the design aspect
    Tall = 1,     // narrower (taller) than the design aspect
    Standard = 2, // exactly the design aspect
};

// "Wide", "Tall" or "Standard"; the number for any other value.
std::string ToString(AspectType type);

} // namespace vela
