#pragma once
// How a VelaDebug line is laid out: the tag and message alone, or with a
// colour span around the whole line or around the tag only.
#include <cstdint>

namespace vela {

enum class LogFormatType : int32_t {
    OnlyMsg = 1,
    SurroundColorToAll = 2,
    SurroundColorToTag = 3,
};

} // namespace vela
