/*
 * Turns an aspect type into its name, with values outside the enumerators printed as their number.
 */
#include "framework/ui/AspectType.h"

namespace vela {

std::string ToString(AspectType type) {
    switch (type) {
    case AspectType::Wide: return "Wide";
    case AspectType::Tall: return "Tall";
    case AspectType::Standard: return "Standard";
    }
    return std::to_string(static_cast<int>(type));
}

} // namespace vela
