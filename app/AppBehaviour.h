#pragma once
// The shell's persistent frame hook, "AppBehaviour": it hosts the boot frame
// task and relays the platform's pause and focus notifications.
#include "engine/core/ListenerList.h"
#include "framework/core/UpdateBehaviour.h"

namespace vela {

class AppBehaviour : public UpdateBehaviour {
public:
    // true on pause, false on resume
    engine::ListenerList<bool> onAppPause;
    // true when the app gains input focus
    engine::ListenerList<bool> onAppFocus;

protected:
    void OnApplicationPause(bool pauseStatus) override;
    void OnApplicationFocus(bool hasFocus) override;
};

enum class AppState : int32_t { InitApp = 0, CheckVerUpdate = 1, TryLoadHotDlls = 2, Gaming = 3 };

const char* AppStateName(AppState state);

} // namespace vela
