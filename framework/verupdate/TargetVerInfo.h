#pragma once
// What the player should have: the offered app update and the resource version
// to reach, with the name and CRC-32 of its manifest on the resource server.
#include "framework/core/OrderedDictionary.h"
#include "framework/verupdate/VerUpdateType.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vela {

// Reward key to amount, in the order the service listed them.
using AppUpdateRewardDict = OrderedDictionary<int32_t, int32_t>;

class TargetVerInfo {
public:
    VerUpdateType appUpdateType = VerUpdateType::None;
    std::optional<std::string> targetAppVersion; // informative; nothing compares it
    AppUpdateRewardDict appUpdateRewardDict;
    std::optional<std::string> appUpdateNotice;
    VerUpdateType resUpdateType = VerUpdateType::None;
    std::optional<std::string> targetResVersion;
    std::optional<std::string> resUpdateNotice;
    std::optional<std::string> targetManifestName;
    int64_t targetMenifestCrc32 = -1; // -1 when no resource update is offered
};

} // namespace vela
