#include "app/VolcengineBridge.h"

#include "framework/platform/AndroidUtil.h"

namespace vela {

VolcengineBridge::VolcengineBridge() : m_VolcengineAJC(kJavaClassName) {}

void VolcengineBridge::CallStatic(const char* methodName, const engine::JavaArgs& args) {
    AndroidUtil::CallStatic(m_VolcengineAJC, methodName, args);
}

std::string VolcengineBridge::CallStaticString(const char* methodName) {
    return AndroidUtil::CallStatic<std::string>(m_VolcengineAJC, methodName, engine::JavaArgs{});
}

void VolcengineBridge::SetUUID(const std::string& uuid) { CallStatic(kFuncName_SetUUID, {uuid}); }
void VolcengineBridge::ClearUUID() { CallStatic(kFuncName_ClearUUID, {}); }

void VolcengineBridge::ProfileSet(const std::string& key, const std::string& value) {
    CallStatic(kFuncName_ProfileSet, {key, value});
}

void VolcengineBridge::ProfileSetOnce(const std::string& key, const std::string& value) {
    CallStatic(kFuncName_ProfileSetOnce, {key, value});
}

void VolcengineBridge::ProfileIncrement(const std::string& key, int32_t value) {
    CallStatic(kFuncName_ProfileIncrement, {key, value});
}

void VolcengineBridge::ProfileAppend(const std::string& key, const std::string& value) {
    CallStatic(kFuncName_ProfileAppend, {key, value});
}

void VolcengineBridge::ProfileUnset(const std::string& key) { CallStatic(kFuncName_ProfileUnset, {key}); }

void VolcengineBridge::DotEvent(const std::string& eventName, const std::string& jsonStr) {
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

void VolcengineBridge::StopDurationEvent(const std::string& eventName, const std::string& jsonStr) {
    if (jsonStr.empty()) CallStatic(kFuncName_StopDurationEvent, {eventName});
    else CallStatic(kFuncName_StopDurationEvent, {eventName, jsonStr});
}

void VolcengineBridge::SetDevToolsFloatingButtonVisible(bool isVisible) {
    CallStatic(kFuncName_SetDevToolsFloatingButtonVisible, {isVisible});
}

} // namespace vela
