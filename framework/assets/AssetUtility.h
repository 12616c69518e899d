#pragma once
// Names the platform whose asset bundles a player loads.
#include "engine/core/Application.h"

#include <string>

namespace vela {

class AssetUtility {
public:
    // "Android" for Android, "Linux" for our desktop player; any other platform
    // raises a not-implemented error.
    static std::string GetPlatformName(engine::RuntimePlatform runtimePlatform);
};

} // namespace vela
