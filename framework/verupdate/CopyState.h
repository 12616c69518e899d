#pragma once
// Progress of one file of the copy work list.
#include <cstdint>

namespace vela {

enum class CopyState : int32_t {
    NotStart = 0,
    Copyinging = 1,
    Completed = 2,
};

} // namespace vela
