#pragma once
// The social SDK (login and app events) as a recording layer: every call is
// kept in SdkCallLog. Its callbacks reach the main thread in the next frame
// (MainThreadQueue), never inside the call that caused them.
//
//   SocialSdk::Init([] { SocialSdk::ActivateApp(); }, [](bool shown) { ... });
//   // next frame: the first callback runs, isInitialized() is true.
#include <functional>
#include <string>

namespace engine {

class SocialSdk {
public:
    using InitCallback = std::function<void()>;
    using HideGameCallback = std::function<void(bool isGameShown)>;

    // Starts the SDK. `onInitComplete` runs in the next frame, once
    // isInitialized() reads true. `onHideGame` runs whenever the SDK covers
    // the game with its own screen (false) or gives it back (true).
    static void Init(InitCallback onInitComplete, HideGameCallback onHideGame);
    static bool isInitialized();
    static std::string appId();
    static bool isLoggedIn();
    // The hash of the app's signing key, as the SDK reports it.
    static std::string keyHash();
    // Reports that the app was activated (an app event). Raises
    // InvalidOperationException before the initialisation completed.
    static void ActivateApp();

    // The desktop's answers: app id and key hash (empty until set), login state.
    static void Configure(const std::string& appId, const std::string& keyHash);
    static void SetLoggedIn(bool loggedIn);
    // The SDK covers or uncovers the game: `onHideGame` runs in the next frame.
    static void SimulateGameShown(bool isGameShown);

    static void ResetForTesting();
};

} // namespace engine
