#pragma once
// AndroidUtil is the framework's gateway to Java on Android, over the engine's
// Java bridge: files inside the installed app package through the plug-in
// class "com.velaframewrok.MyAsset", vibration through
// "com.velaframewrok.MyVibrator", and generic call wrappers for the shell's
// SDK bridges.
//
//   if (vela::AndroidUtil::ExistsFile("MyRes/VersionedResManifest.txt"))
//       engine::Bytes bytes = vela::AndroidUtil::GetBytes("MyRes/VersionedResManifest.txt");
//   vela::AndroidUtil::VibratePredefined(vela::AndroidUtil::kVibrationEffect_Click);
//
// The handles of the player class, its current activity and the two plug-in
// classes are made once, at the first use of any member. Android only: on
// other platforms, and for any Java-side failure, the bridge's error is raised.
#include "engine/core/File.h"
#include "engine/platform/JavaBridge.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vela {

class AndroidUtil {
public:
    static constexpr const char* kFuncName_GetBytes = "GetBytes";
    static constexpr const char* kFuncName_ExistsFile = "ExistsFile";
    static constexpr const char* kFuncName_VibrateOneShot = "VibrateOneShot";
    static constexpr const char* kFuncName_VibrateWaveform = "VibrateWaveform";
    static constexpr const char* kFuncName_VibratePredefined = "VibratePredefined";
    static constexpr const char* kFuncName_HasVibrator = "HasVibrator";
    static constexpr const char* kFuncName_HasAmplitudeControl = "HasAmplitudeControl";
    static constexpr const char* kFuncName_VibrateCancel = "VibrateCancel";

    // The Android platform's own values.
    static constexpr int32_t kVibrationAmplitude_Default = -1;
    static constexpr int32_t kVibrationEffect_Click = 0;
    static constexpr int32_t kVibrationEffect_DoubleClick = 1;
    static constexpr int32_t kVibrationEffect_Tick = 2;
    static constexpr int32_t kVibrationEffect_HeavyClick = 5;

    // `path` is relative to the package's asset root: "MyRes/VersionedResManifest.txt".
    static bool ExistsFile(const std::string& path);
    // The whole file, byte for byte.
    static engine::Bytes GetBytes(const std::string& path);

    static void VibrateOneShot(int64_t milliseconds);
    static void VibrateOneShot(int64_t milliseconds, int32_t amplitude);
    static void VibrateWaveform(const std::vector<int64_t>& timings, int32_t repeat);
    static void VibrateWaveform(const std::vector<int64_t>& timings, const std::vector<int32_t>& amplitudes,
                                int32_t repeat);
    static void VibratePredefined(int32_t effectId);
    static bool HasVibrator();
    static bool HasAmplitudeControl();
    static void VibrateCancel();

    // Instance methods of `ajo`.
    static void Call(const engine::AndroidJavaObject& ajo, const std::string& methodName, const engine::JavaArgs& args);
    template <class T>
    static T Call(const engine::AndroidJavaObject& ajo, const std::string& methodName, const engine::JavaArgs& args) {
        Handles();
        return ajo.Call<T>(methodName, args);
    }
    // Static methods of the class of `ajo` (an AndroidJavaClass or an object).
    static void CallStatic(const engine::AndroidJavaObject& ajo, const std::string& methodName,
                           const engine::JavaArgs& args);
    template <class T>
    static T CallStatic(const engine::AndroidJavaObject& ajo, const std::string& methodName,
                        const engine::JavaArgs& args) {
        Handles();
        return ajo.CallStatic<T>(methodName, args);
    }

    // The process-wide handles, in the order they are made.
    struct JavaHandles {
        engine::AndroidJavaClass sm_PlayerAJC;
        engine::AndroidJavaObject sm_PlayerCurActivityAJO;
        engine::AndroidJavaClass sm_AssetAJC;
        engine::AndroidJavaClass sm_VibratortAJC;
    };
    static const JavaHandles& Handles();
};

} // namespace vela
