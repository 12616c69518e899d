#pragma once
// Whether an app or resource update is offered, and whether the player may decline it.
#include <cstdint>

namespace vela {

enum class VerUpdateType : int32_t {
    None = 0,
    Optional = 1, // the player may decline
    Force = 2,    // the player may not decline
};

} // namespace vela
