#pragma once
// What asks the player about an offered update. The tiper calls onSelect once
// with the choice, on the main thread (now or in a later frame); the update
// waits for it without limit.
#include "engine/core/Delegate.h"
#include "framework/verupdate/TargetVerInfo.h"

#include <optional>
#include <string>

namespace vela {

class IVerUpdateTiper {
public:
    virtual ~IVerUpdateTiper() = default;

    // onSelect(true): update; onSelect(false): ignore (offered only when allowIgnore).
    virtual void TipAppUpdate(const std::optional<std::string>& content, const AppUpdateRewardDict& rewardDict,
                              bool allowIgnore, engine::Action<bool> onSelect) = 0;
    // onSelect(true): update now; onSelect(false): skip.
    virtual void TipResUpdate(const std::optional<std::string>& conent, bool allowIgnore, engine::Action<bool> onSelect) = 0;
};

} // namespace vela
