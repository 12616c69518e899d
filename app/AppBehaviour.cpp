/*
 * Passes the platform's pause and focus flags on unchanged to the registered listeners, and maps
 * boot states to names.
 */
#include "app/AppBehaviour.h"

namespace vela {

void AppBehaviour::OnApplicationPause(bool pauseStatus) {
    if (!onAppPause.Empty()) onAppPause.Raise(pauseStatus);
}

void AppBehaviour::OnApplicationFocus(bool hasFocus) {
    if (!onAppFocus.Empty()) onAppFocus.Raise(hasFocus);
}

const char* AppStateName(AppState state) {
    switch (state) {
    case AppState::InitApp: return "InitApp";
    case AppState::CheckVerUpdate: return "CheckVerUpdate";
    case AppState::TryLoadHotDlls: return "TryLoadHotDlls";
    case AppState::Gaming: return "Gaming";
    }
    // Reached only by a value outside the four enumerators, such as a cast 4.
    return "Unknown";
}

} // namespace vela
