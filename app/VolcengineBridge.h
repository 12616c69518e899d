#pragma once
// VolcengineBridge: the game's and the shell's way to the data-analytics
// plug-in "com.doreze.MyVolcengine". Every operation is one static call on
// that Java class through AndroidUtil; the class handle is opened when the
// bridge is first used and kept for the life of the process.
//
//   vela::VolcengineBridge::GetInstance().DotEvent("Update_end", R"({"result":1})");
//   std::string did = vela::VolcengineBridge::GetInstance().GetDID();
//
// The plug-in exists on Android only: elsewhere (the LinuxPlayer platform) the
// bridge is there but its calls are dropped, with one warning the first time,
// and its queries answer empty text. On Android a Java-side failure raises
// the bridge's error (engine/platform/JavaBridge.h).
#include "framework/core/Singleton.h"

#include "engine/platform/JavaBridge.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vela {

class VolcengineBridge : public Singleton<VolcengineBridge> {
public:
    static constexpr const char* kJavaClassName = "com.doreze.MyVolcengine";

    static constexpr const char* kFuncName_SetUUID = "SetUUID";
    static constexpr const char* kFuncName_ClearUUID = "ClearUUID";
    static constexpr const char* kFuncName_ProfileSet = "ProfileSet";
    static constexpr const char* kFuncName_ProfileSetOnce = "ProfileSetOnce";
    static constexpr const char* kFuncName_ProfileIncrement = "ProfileIncrement";
    static constexpr const char* kFuncName_ProfileAppend = "ProfileAppend";
    static constexpr const char* kFuncName_ProfileUnset = "ProfileUnset";
    static constexpr const char* kFuncName_DotEvent = "DotEvent";
    static constexpr const char* kFuncName_SetHeaderInfo = "SetHeaderInfo";
    static constexpr const char* kFuncName_RemoveHeaderInfo = "RemoveHeaderInfo";
    static constexpr const char* kFuncName_GetSSID = "GetSSID";
    static constexpr const char* kFuncName_GetDID = "GetDID";
    static constexpr const char* kFuncName_GetSdkVersion = "GetSdkVersion";
    static constexpr const char* kFuncName_SetPrivacyMode = "SetPrivacyMode";
    static constexpr const char* kFuncName_StartDurationEvent = "StartDurationEvent";
    static constexpr const char* kFuncName_PauseDurationEvent = "PauseDurationEvent";
    static constexpr const char* kFuncName_ResumeDurationEvent = "ResumeDurationEvent";
    static constexpr const char* kFuncName_StopDurationEvent = "StopDurationEvent";
    static constexpr const char* kFuncName_SetDevToolsFloatingButtonVisible = "SetDevToolsFloatingButtonVisible";

    void SetUUID(const std::string& uuid);
    void ClearUUID();
    void ProfileSet(const std::string& key, const std::string& value);
    void ProfileSetOnce(const std::string& key, const std::string& value);
    void ProfileIncrement(const std::string& key, int32_t value);
    void ProfileAppend(const std::string& key, const std::string& value);
    void ProfileUnset(const std::string& key);
    // `jsonStr` goes along only when it is not empty.
    void DotEvent(const std::string& eventName, const std::string& jsonStr = std::string());
    void SetHeaderInfo(const std::string& publicKey, const std::string& publicValue);
    void RemoveHeaderInfo(const std::string& publicKey);
    std::string GetSSID();
    std::string GetDID();
    std::string GetSdkVersion();
    void SetPrivacyMode(bool isOn);
    void StartDurationEvent(const std::string& eventName);
    void PauseDurationEvent(const std::string& eventName);
    void ResumeDurationEvent(const std::string& eventName);
    // `jsonStr` goes along only when it is not empty.
    void StopDurationEvent(const std::string& eventName, const std::string& jsonStr = std::string());
    void SetDevToolsFloatingButtonVisible(bool isVisible);

private:
    friend class Singleton<VolcengineBridge>;
    VolcengineBridge();

    void CallStatic(const char* methodName, const engine::JavaArgs& args);
    std::string CallStaticString(const char* methodName);
    // The plug-in class, opened at first use on Android; null elsewhere.
    engine::AndroidJavaClass* Plugin(const char* methodName);

    std::optional<engine::AndroidJavaClass> m_VolcengineAJC;
    bool m_WarnedAbsent = false;
};

} // namespace vela
