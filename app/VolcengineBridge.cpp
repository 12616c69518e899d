/*
 * Passes analytics calls to static methods of one Java class. The public methods only pick a
 * method name and pack the arguments; CallStatic and CallStaticString do the sending, and both get
 * the class handle from Plugin. Plugin is thus the single place that decides whether a call goes
 * out or is dropped.
 */
#include "app/VolcengineBridge.h"

#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "framework/platform/AndroidUtil.h"

namespace vela {

// Opens the class early on Android. The null name marks that no real call was made, so on other
// platforms construction does not use up the single warning.
VolcengineBridge::VolcengineBridge() { Plugin(nullptr); }

// Returns a pointer into m_VolcengineAJC, so the bridge keeps ownership and callers must not
// delete it. The platform is asked only while the handle is still empty.
engine::AndroidJavaClass* VolcengineBridge::Plugin(const char* methodName) {
    if (!m_VolcengineAJC && engine::Application::platform() == engine::RuntimePlatform::Android)
        m_VolcengineAJC.emplace(kJavaClassName);
    if (m_VolcengineAJC) return &*m_VolcengineAJC;
    // The flag is set on the first dropped call, so the warning names that method and later drops
    // stay silent.
    if (methodName && !m_WarnedAbsent) {
        m_WarnedAbsent = true;
        engine::Debug::LogWarning(std::string("VolcengineBridge: the data-analytics plug-in ") + kJavaClassName +
                                  " exists on Android only; its calls are dropped (first: " + methodName + ")");
    }
    return nullptr;
}

void VolcengineBridge::CallStatic(const char* methodName, const engine::JavaArgs& args) {
    if (auto* plugin = Plugin(methodName)) AndroidUtil::CallStatic(*plugin, methodName, args);
}

// Without the plug-in the result is an empty string, which a caller cannot tell from an empty
// answer by the Java method.
std::string VolcengineBridge::CallStaticString(const char* methodName) {
    auto* plugin = Plugin(methodName);
    return plugin ? AndroidUtil::CallStatic<std::string>(*plugin, methodName, engine::JavaArgs{}) : std::string();
}

void VolcengineBridge::SetUUID(const std::string& uuid) { CallStatic(kFuncName_SetUUID, {uuid}); }
void VolcengineBridge::ClearUUID() { CallStatic(kFuncName_ClearUUID, {}); }

void VolcengineBridge::ProfileSet(const std::string& key, const std::string& value) {
    CallStatic(kFuncName_ProfileSet, {key, value});
}

void VolcengineBridge::ProfileSetOnce(const std::string& key, const std::string& value) {
    CallStatic(kFuncName_ProfileSetOnce, {key, value});
}

// The amount crosses as an integer, not as text like the values of the other profile calls.
void VolcengineBridge::ProfileIncrement(const std::string& key, int32_t value) {
    CallStatic(kFuncName_ProfileIncrement, {key, value});
}

void VolcengineBridge::ProfileAppend(const std::string& key, const std::string& value) {
    CallStatic(kFuncName_ProfileAppend, {key, value});
}

void VolcengineBridge::ProfileUnset(const std::string& key) { CallStatic(kFuncName_ProfileUnset, {key}); }

void VolcengineBridge::DotEvent(const std::string& eventName, const std::string& jsonStr) {
    // An empty jsonStr is left out rather than sent as an empty second argument, so the Java
    // method is called with either one or two arguments.
    if (jsonStr.empty()) CallStatic(kFuncName_DotEvent, {eventName});
    else CallStatic(kFuncName_DotEvent, {eventName, jsonStr});
}

void VolcengineBridge::SetHeaderInfo(const std::string& publicKey, const std::string& publicValue) {
    CallStatic(kFuncName_SetHeaderInfo, {publicKey, publicValue});
}

void VolcengineBridge::RemoveHeaderInfo(const std::string& publicKey) {
    CallStatic(kFuncName_RemoveHeaderInfo, {publicKey});
}

std::string VolcengineBridge::GetSSID() { return CallStaticString(kFuncName_GetSSID); }
std::string VolcengineBridge::GetDID() { return CallStaticString(kFuncName_GetDID); }
std::string VolcengineBridge::GetSdkVersion() { return CallStaticString(kFuncName_GetSdkVersion); }

void VolcengineBridge::SetPrivacyMode(bool isOn) { CallStatic(kFuncName_SetPrivacyMode, {isOn}); }

void VolcengineBridge::StartDurationEvent(const std::string& eventName) {
    CallStatic(kFuncName_StartDurationEvent, {eventName});
}

void VolcengineBridge::PauseDurationEvent(const std::string& eventName) {
    CallStatic(kFuncName_PauseDurationEvent, {eventName});
}

void VolcengineBridge::ResumeDurationEvent(const std::string& eventName) {
    CallStatic(kFuncName_ResumeDurationEvent, {eventName});
}

// Follows the same rule as DotEvent: one argument without JSON, two with it.
void VolcengineBridge::StopDurationEvent(const std::string& eventName, const std::string& jsonStr) {
    if (jsonStr.empty()) CallStatic(kFuncName_StopDurationEvent, {eventName});
    else CallStatic(kFuncName_StopDurationEvent, {eventName, jsonStr});
}

void VolcengineBridge::SetDevToolsFloatingButtonVisible(bool isVisible) {
    CallStatic(kFuncName_SetDevToolsFloatingButtonVisible, {isVisible});
}

} // namespace vela
