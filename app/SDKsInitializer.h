#pragma once
// SDKsInitializer starts the three outside SDKs once, during the shell's
// start-up: the social SDK (login and app events), the analytics SDK with its
// crash reporter, and the install-attribution SDK, which is connected again
// whenever the app resumes. Each SDK finishes in the background; the flags
// below turn true when it reports that it is ready, and never back.
//
//   vela::SDKsInitializer::GetInstance().Init();                 // TheApp's start-up
//   behaviour->onAppPause.Add(... &SDKsInitializer::OnAppPause ...);
//   if (vela::SDKsInitializer::GetInstance().isAnalyticsSdkInited()) ...
//
// The attribution SDK's API key is a setting of the build (BuildSettings),
// never written to the log.
#include "framework/core/Singleton.h"

#include "engine/platform/AttributionSdk.h"

#include <atomic>
#include <string>

namespace vela {

class SDKsInitializer : public Singleton<SDKsInitializer> {
public:
    // The start of a non-fatal report made from an error in the platform log.
    static constexpr const char* kLogErrorReportPrefix = "Platform log error: ";

    // Starts the three SDKs in order: social, analytics, attribution. Returns
    // at once. Call once per process.
    void Init();
    // Listener of the app's pause notifications: a resume (false) connects
    // the attribution SDK again; a pause does nothing.
    void OnAppPause(bool pauseStatus);

    bool isSocialSdkInited() const { return m_IsSocialSdkInited; }
    // The shell does not start the ads SDK: always false.
    bool isAdsSdkInited() const { return m_IsAdsSdkInited; }
    // Written once by the analytics SDK's worker thread, read on the main thread.
    bool isAnalyticsSdkInited() const { return m_IsAnalyticsSdkInited.load(std::memory_order_acquire); }

    // The attribution SDK's store type for a channel name: GooglePlay 1,
    // Amazon 2, any other name (also "") 3.
    static engine::AppStoreType AppStoreTypeOf(const std::string& channelName);

private:
    friend class Singleton<SDKsInitializer>;
    SDKsInitializer() = default;

    void InitSocialSdk();
    void InitAnalyticsSdk();
    void ConnectAttributionSdk();
    void OnPlatformLog(const std::string& message, bool isError);

    bool m_IsSocialSdkInited = false;
    bool m_IsAdsSdkInited = false;
    std::atomic<bool> m_IsAnalyticsSdkInited{false};
};

} // namespace vela
