/*
 * Gives the asset-bundle platform name for a runtime platform.
 */
#include "framework/assets/AssetUtility.h"

#include "engine/core/Errors.h"

namespace vela {

std::string AssetUtility::GetPlatformName(engine::RuntimePlatform runtimePlatform) {
    switch (runtimePlatform) {
        case engine::RuntimePlatform::Android: return "Android";
        case engine::RuntimePlatform::LinuxPlayer: return "Linux";
    }
    // Sits after the switch, not in a default case, so compilers can warn about an enumerator
    // without a case.
    throw engine::NotImplementedException("no asset-bundle platform name for platform " +
                                          std::to_string(static_cast<int>(runtimePlatform)));
}

} // namespace vela
