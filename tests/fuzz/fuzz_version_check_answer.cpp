// The version-check answer reader: any text either reads as a target version
// or is refused with a format error; nothing else escapes and nothing crashes.
#include "app/VerUpdateTargetInfoFetcher.h"
#include "engine/core/Errors.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        vela::TargetVerInfo info = vela::VerUpdateTargetInfoFetcher::ReadTargetVerInfo(text);
        // A resource offer always carries its CRC; without one the value stays -1.
        if (info.resUpdateType == vela::VerUpdateType::None && info.targetMenifestCrc32 != -1) __builtin_trap();
    } catch (const engine::FormatException&) {
    }
    return 0;
}
