/*
 * Forwards file and vibration requests to static Java methods by name, through class handles kept
 * for the life of the process. Every call passes through Handles() first, so whichever comes first
 * pays for the setup. Results come back as the type named in the template argument.
 */
#include "framework/platform/AndroidUtil.h"

#include "engine/platform/DesktopJavaClasses.h"

namespace vela {

namespace {

// Succeeds only as a whole: if the vibrator class cannot be found, file access fails too, as both
// read the same struct.
AndroidUtil::JavaHandles MakeHandles() {
    engine::AndroidJavaClass player(engine::kJavaPlayerClassName);
    engine::AndroidJavaObject activity = player.GetStatic<engine::AndroidJavaObject>("currentActivity");
    // The activity has already been read from the player, so the player can be moved from here.
    // Braced initialisers run left to right, which fixes the order of the two class lookups.
    return AndroidUtil::JavaHandles{std::move(player), std::move(activity),
                                    engine::AndroidJavaClass(engine::kJavaAssetClassName),
                                    engine::AndroidJavaClass(engine::kJavaVibratorClassName)};
}

const engine::AndroidJavaClass& Asset() { return AndroidUtil::Handles().sm_AssetAJC; }
const engine::AndroidJavaClass& Vibrator() { return AndroidUtil::Handles().sm_VibratortAJC; }

} // namespace

const AndroidUtil::JavaHandles& AndroidUtil::Handles() {
    // A failure (not on Android, a missing class) is raised and tried again at the next use.
    static const JavaHandles handles = MakeHandles();
    // The reference stays valid until process exit, and concurrent first callers wait for one
    // initialisation.
    return handles;
}

bool AndroidUtil::ExistsFile(const std::string& path) {
    return Asset().CallStatic<bool>(kFuncName_ExistsFile, path);
}

engine::Bytes AndroidUtil::GetBytes(const std::string& path) {
    return Asset().CallStatic<engine::Bytes>(kFuncName_GetBytes, path);
}

void AndroidUtil::VibrateOneShot(int64_t milliseconds) {
    Vibrator().CallStatic(kFuncName_VibrateOneShot, milliseconds);
}

// Shares its Java method name with the shorter overload, so only the argument list tells them
// apart.
void AndroidUtil::VibrateOneShot(int64_t milliseconds, int32_t amplitude) {
    Vibrator().CallStatic(kFuncName_VibrateOneShot, milliseconds, amplitude);
}

void AndroidUtil::VibrateWaveform(const std::vector<int64_t>& timings, int32_t repeat) {
    Vibrator().CallStatic(kFuncName_VibrateWaveform, timings, repeat);
}

void AndroidUtil::VibrateWaveform(const std::vector<int64_t>& timings, const std::vector<int32_t>& amplitudes,
                                  int32_t repeat) {
    Vibrator().CallStatic(kFuncName_VibrateWaveform, timings, amplitudes, repeat);
}

void AndroidUtil::VibratePredefined(int32_t effectId) { Vibrator().CallStatic(kFuncName_VibratePredefined, effectId); }

bool AndroidUtil::HasVibrator() { return Vibrator().CallStatic<bool>(kFuncName_HasVibrator); }

bool AndroidUtil::HasAmplitudeControl() { return Vibrator().CallStatic<bool>(kFuncName_HasAmplitudeControl); }

void AndroidUtil::VibrateCancel() { Vibrator().CallStatic(kFuncName_VibrateCancel); }

void AndroidUtil::Call(const engine::AndroidJavaObject& ajo, const std::string& methodName,
                       const engine::JavaArgs& args) {
    // The result is not used; the call makes a setup failure surface before the method on the
    // object runs.
    Handles();
    ajo.Call(methodName, args);
}

void AndroidUtil::CallStatic(const engine::AndroidJavaObject& ajo, const std::string& methodName,
                             const engine::JavaArgs& args) {
    Handles();
    ajo.CallStatic(methodName, args);
}

} // namespace vela
