#pragma once
// Process-wide settings and notifications of the running player: platform,
// directories, reachability, device id, frame rate, pause/focus injection,
// quit, and the collection/unload requests (counted, with hooks).
#include "engine/core/ListenerList.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class RuntimePlatform { Android, LinuxPlayer };
enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

const char* RuntimePlatformName(RuntimePlatform p);

class Application {
public:
    static RuntimePlatform platform();
    static void SetPlatform(RuntimePlatform platform);

    static const std::string& persistentDataPath();
    static void SetPersistentDataPath(const std::string& path);
    static const std::string& temporaryCachePath();
    static void SetTemporaryCachePath(const std::string& path);
    // The app package (a directory or a zip); its streaming assets live under it.
    static const std::string& streamingAssetsPath();
    static void SetStreamingAssetsPath(const std::string& path);

    static NetworkReachability internetReachability();
    static void SetInternetReachability(NetworkReachability r);

    // Stable per persistent data directory: made once and stored there.
    static std::string deviceUniqueIdentifier();

    static const std::string& version();
    static void SetVersion(const std::string& v);
    static const std::string& identifier();
    static void SetIdentifier(const std::string& id);

    static void OpenURL(const std::string& url);
    static const std::vector<std::string>& openedURLs();

    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
    static bool multiTouchEnabled();
    static void SetMultiTouchEnabled(bool enabled);
    static bool isSplashFinished();
    static void SetSplashFinished(bool finished);
    static const std::string& graphicsDeviceName();
    static void SetGraphicsDeviceName(const std::string& name);

    // Injected notifications: every live component gets OnApplicationPause /
    // OnApplicationFocus, then the listeners run.
    static void SimulatePause(bool paused);
    static void SimulateFocus(bool focused);
    static ListenerList<bool>& pauseListeners();
    static ListenerList<bool>& focusListeners();

    static void Quit();
    static bool quitRequested();
    static void ClearQuit();

    static void GCCollect();
    static int gcCollectCount();
    static void UnloadUnusedAssets();
    static int unloadUnusedAssetsCount();
    // Asset systems register here to drop what nothing references.
    static ListenerList<>& unloadUnusedAssetsListeners();
};

} // namespace engine
