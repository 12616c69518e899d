#include "framework/core/AotPreserve.h"

namespace vela {

// Defined here, in the framework library, so that making one links against it.
AotPreserve::AotPreserve() = default;

} // namespace vela
