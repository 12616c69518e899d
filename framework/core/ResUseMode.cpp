/*
 * Range checks for enum values: each function lists the accepted members in a switch, and a value
 * matching no case falls through to the throw.
 */
#include "framework/core/ResUseMode.h"

#include "engine/core/Errors.h"

#include <string>

namespace vela {

ResUseMode CheckResUseMode(ResUseMode mode) {
    switch (mode) {
        case ResUseMode::EditorAsset:
        case ResUseMode::OnlyBuiltIn:
        case ResUseMode::AllowHotUpdate: return mode;
    }
    // The enum can hold any int32_t, so a cast 7 gets here and raises "ResUseMode 7 is not
    // supported".
    throw engine::NotSupportedException("ResUseMode " + std::to_string(static_cast<int32_t>(mode)) +
                                        " is not supported");
}

BuiltInResType CheckBuiltInResType(BuiltInResType type) {
    switch (type) {
        case BuiltInResType::NoVersion:
        case BuiltInResType::Versioned:
        case BuiltInResType::Empty: return type;
    }
    throw engine::NotSupportedException("BuiltInResType " + std::to_string(static_cast<int32_t>(type)) +
                                        " is not supported");
}

} // namespace vela
