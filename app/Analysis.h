#pragma once
// Analysis: the process-wide diagnostics object. Its per-frame operation is
// a hook that the game may call; it records nothing.
#include "framework/core/Singleton.h"

namespace vela {

class Analysis : public Singleton<Analysis> {
public:
    // Called once per frame by whoever drives diagnostics; has no effect.
    void Update() {}

private:
    friend class Singleton<Analysis>;
    Analysis() = default;
};

} // namespace vela
