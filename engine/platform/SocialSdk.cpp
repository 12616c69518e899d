/*
 * Holds the SDK's login state, ids and callback in one process-wide SocialState. Init and
 * SimulateGameShown post their callbacks to MainThreadQueue instead of calling them. ActivateApp
 * throws until the lambda posted by Init has run.
 */
#include "engine/platform/SocialSdk.h"

#include "engine/core/Errors.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/platform/SdkCallLog.h"

namespace engine {

namespace {

constexpr const char* kSdk = "SocialSdk";

struct SocialState {
    bool initialized = false;
    bool loggedIn = false;
    std::string appId, keyHash;
    SocialSdk::HideGameCallback onHideGame;
};

SocialState& S() {
    static SocialState* s = new SocialState();
    return *s;
}

} // namespace

void SocialSdk::Init(InitCallback onInitComplete, HideGameCallback onHideGame) {
    SdkCallLog::Record(kSdk, "Init");
    // Stored at once, so a game-shown event can reach it even before initialisation completes.
    S().onHideGame = std::move(onHideGame);
    MainThreadQueue::Post([onInitComplete = std::move(onInitComplete)] {
        // Set before the callback, which may itself call ActivateApp.
        S().initialized = true;
        if (onInitComplete) onInitComplete();
    });
}

bool SocialSdk::isInitialized() { return S().initialized; }
std::string SocialSdk::appId() { return S().appId; }
bool SocialSdk::isLoggedIn() { return S().loggedIn; }
std::string SocialSdk::keyHash() { return S().keyHash; }

void SocialSdk::ActivateApp() {
    if (!S().initialized) throw InvalidOperationException("SocialSdk.ActivateApp before the SDK finished Init");
    SdkCallLog::Record(kSdk, "ActivateApp");
}

void SocialSdk::Configure(const std::string& appId, const std::string& keyHash) {
    S().appId = appId;
    S().keyHash = keyHash;
}

void SocialSdk::SetLoggedIn(bool loggedIn) { S().loggedIn = loggedIn; }

void SocialSdk::SimulateGameShown(bool isGameShown) {
    // The posted lambda holds its own copy, so a later ResetForTesting does not cancel it.
    auto callback = S().onHideGame;
    if (!callback) return;
    MainThreadQueue::Post([callback, isGameShown] { callback(isGameShown); });
}

void SocialSdk::ResetForTesting() { S() = SocialState{}; }

} // namespace engine
