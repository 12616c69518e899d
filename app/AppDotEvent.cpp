#include "app/AppDotEvent.h"

#include "engine/core/Time.h"

namespace vela {

AppDotEvent::AppDotEvent()
    : gameRealtime(static_cast<float>(engine::Time::realtimeSinceStartup())),
      gameFrameCount(static_cast<int32_t>(engine::Time::frameCount())) {
    // duration_cast truncates toward zero, also before the epoch.
    sysTimestamp =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now() - m_EpochStart).count();
}

} // namespace vela
