/*
 * Starts the social, analytics and attribution SDKs and forwards logged errors to the crash
 * reporter. Init only launches the work; callbacks set the ready flags later, and OnPlatformLog
 * consults the analytics flag before it reports. The callbacks capture this, so the object has to
 * live as long as the SDKs and the log may call them. Attribution has no flag and is connected
 * again through OnAppPause.
 */
#include "app/SDKsInitializer.h"

#include "framework/core/AppConfig.h"
#include "framework/core/BuildSettings.h"

#include "engine/core/Debug.h"
#include "engine/platform/AnalyticsSdk.h"
#include "engine/platform/CrashReporter.h"
#include "engine/platform/SocialSdk.h"

namespace vela {

namespace {

const char* BoolText(bool value) { return value ? "True" : "False"; }

} // namespace

void SDKsInitializer::Init() {
    InitSocialSdk();
    InitAnalyticsSdk();
    ConnectAttributionSdk();
}

void SDKsInitializer::OnAppPause(bool pauseStatus) {
    if (!pauseStatus) ConnectAttributionSdk();
}

engine::AppStoreType SDKsInitializer::AppStoreTypeOf(const std::string& channelName) {
    // The match is exact and case-sensitive: "amazon" falls through to Other.
    if (channelName == "GooglePlay") return engine::AppStoreType::GooglePlay;
    if (channelName == "Amazon") return engine::AppStoreType::Amazon;
    return engine::AppStoreType::Other;
}

void SDKsInitializer::InitSocialSdk() {
    engine::SocialSdk::Init(
        [this] {
            engine::Debug::Log("SocialSdk init complete callback");
            engine::Debug::Log("SocialSdk appId: " + engine::SocialSdk::appId());
            engine::Debug::Log(std::string("SocialSdk isInitialized: ") + BoolText(engine::SocialSdk::isInitialized()));
            engine::Debug::Log(std::string("SocialSdk isLoggedIn: ") + BoolText(engine::SocialSdk::isLoggedIn()));
            engine::Debug::Log("SocialSdk keyHash: " + engine::SocialSdk::keyHash());
            engine::SocialSdk::ActivateApp();
            // Set last, so the flag turns true only after ActivateApp has been called.
            m_IsSocialSdkInited = true;
        },
        [](bool isGameShown) {
            // The SDK covers the game with its own screen; the game is not paused for it.
            engine::Debug::Log(std::string("SocialSdk isGameShown: ") + BoolText(isGameShown));
        });
}

void SDKsInitializer::InitAnalyticsSdk() {
    // The continuation runs on the SDK's worker thread.
    engine::AnalyticsSdk::CheckAndFixDependenciesAsync([this](engine::DependencyStatus status) {
        if (status == engine::DependencyStatus::Available) {
            engine::AnalyticsSdk::DefaultInstance();
            engine::CrashReporter::SetReportUncaughtExceptionsAsFatal(true);
            // Stored after the default instance and the crash setting are in place. The release
            // store pairs with the acquire load in isAnalyticsSdkInited, so a thread that reads
            // true also sees that setup.
            m_IsAnalyticsSdkInited.store(true, std::memory_order_release);
            engine::Debug::Log("AnalyticsSdk is ready");
        } else {
            engine::Debug::LogWarning(std::string("AnalyticsSdk dependencies unavailable: ") +
                                      engine::DependencyStatusName(status));
        }
    });
    // Each call adds another listener, so running Init twice would report every error twice.
    engine::Debug::AddListener([this](const std::string& message, engine::LogType type) {
        OnPlatformLog(message, type == engine::LogType::Error);
    });
}

void SDKsInitializer::OnPlatformLog(const std::string& message, bool isError) {
    if (!isError) return;
    if (!isAnalyticsSdkInited()) {
        // Logged as a warning, not an error: if this line comes back to the listener, the test
        // above drops it and no loop starts. The message is not queued for a later report.
        engine::Debug::LogWarning("AnalyticsSdk not ready, error not reported: " + message);
        return;
    }
    // The platform log carries no stack trace with its lines.
    const std::string stackTrace;
    // With the empty trace, an error "x" is reported as "Platform log error: x, stackTrace: ".
    engine::CrashReporter::RecordNonFatal(kLogErrorReportPrefix + message + ", stackTrace: " + stackTrace);
}

void SDKsInitializer::ConnectAttributionSdk() {
    auto attribution = engine::AttributionSdk::GetInstance(BuildSettings::Instance().attributionApiKey());
    // The store type is set before every Connect, on start-up and on each resume alike.
    attribution->SetAppStoreType(AppStoreTypeOf(AppConfig::Instance()->channelName));
    attribution->Connect();
}

} // namespace vela
