/*
 * Holds the player's settings in one process-wide record and passes injected events on to
 * components and listeners. Most of the static methods are plain reads and writes of that record.
 * Pause and focus walk the scene's components first and raise the listener lists afterwards. The
 * device id is tied to the persistent data path, so set that path before first asking for the id.
 * Quit and GCCollect merely record the request.
 */
#include "engine/core/Application.h"

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/File.h"
#include "engine/core/GameObject.h"
#include "engine/core/detail/SafeCall.h"

#include <cstdio>
#include <random>

namespace engine {

namespace {

struct AppState {
    RuntimePlatform platform = RuntimePlatform::Android;
    std::string persistentDataPath, temporaryCachePath, streamingAssetsPath;
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    std::string version = "1.0.0", identifier = "com.vela.app";
    std::vector<std::string> openedURLs;
    int targetFrameRate = -1;
    bool multiTouch = true, splashFinished = true;
    std::string graphicsDevice = "Null";
    ListenerList<bool> pauseListeners, focusListeners;
    ListenerList<> unloadListeners;
    bool quit = false;
    int gcCount = 0, unloadCount = 0;
    std::string deviceIdCache, deviceIdDir;
};

// Made at first use and never destroyed, so references handed out by the getters stay valid during
// static destruction too.
AppState& S() {
    static AppState* s = new AppState();
    return *s;
}

// Gives two lowercase digits per byte, high half first: 0xAF becomes "af", and 16 bytes give 32
// characters.
std::string RandomHex(size_t bytes) {
    std::random_device rd;
    static const char* kHex = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < bytes; ++i) {
        unsigned v = rd() & 0xFF;
        out += kHex[v >> 4];
        out += kHex[v & 15];
    }
    return out;
}

// Looks up a root's components when its turn comes, so changes made by earlier hooks under later
// roots are seen. The callers' hooks do the filtering and the guarding against throws.
template <class Hook>
void Broadcast(Hook hook) {
    // A copy: hooks may create or destroy objects.
    auto roots = Engine::Instance().rootObjects();
    for (auto& root : roots) {
        for (auto& c : root->GetComponentsInChildren<Component>(false)) hook(*c);
    }
}

} // namespace

const char* RuntimePlatformName(RuntimePlatform p) { return p == RuntimePlatform::Android ? "Android" : "LinuxPlayer"; }

RuntimePlatform Application::platform() { return S().platform; }
void Application::SetPlatform(RuntimePlatform p) { S().platform = p; }
const std::string& Application::persistentDataPath() { return S().persistentDataPath; }
void Application::SetPersistentDataPath(const std::string& p) { S().persistentDataPath = p; }
const std::string& Application::temporaryCachePath() { return S().temporaryCachePath; }
void Application::SetTemporaryCachePath(const std::string& p) { S().temporaryCachePath = p; }
const std::string& Application::streamingAssetsPath() { return S().streamingAssetsPath; }
void Application::SetStreamingAssetsPath(const std::string& p) { S().streamingAssetsPath = p; }
NetworkReachability Application::internetReachability() { return S().reachability; }
void Application::SetInternetReachability(NetworkReachability r) { S().reachability = r; }
const std::string& Application::version() { return S().version; }
void Application::SetVersion(const std::string& v) { S().version = v; }
const std::string& Application::identifier() { return S().identifier; }
void Application::SetIdentifier(const std::string& id) { S().identifier = id; }

std::string Application::deviceUniqueIdentifier() {
    auto& s = S();
    // The cached id counts for the directory it was obtained for; after a change of path the
    // lookup runs again.
    if (!s.deviceIdCache.empty() && s.deviceIdDir == s.persistentDataPath) return s.deviceIdCache;
    s.deviceIdDir = s.persistentDataPath;
    // With no directory there is nowhere to store the id, so it lasts while the path stays empty,
    // at most until the process ends.
    if (s.persistentDataPath.empty()) {
        s.deviceIdCache = RandomHex(16);
        return s.deviceIdCache;
    }
    std::string path = Path::Combine(s.persistentDataPath, ".device_id");
    try {
        if (File::Exists(path)) {
            std::string id = File::ReadAllText(path);
            // The length is the one check: 32 characters is what RandomHex(16) yields. A file of
            // another size, such as a truncated one, is overwritten with a new id.
            if (id.size() == 32) return s.deviceIdCache = id;
        }
        std::string id = RandomHex(16);
        Directory::CreateDirectory(s.persistentDataPath);
        File::WriteAllText(path, id);
        return s.deviceIdCache = id;
    } catch (const IOError& e) {
        // A failed read or write still yields an id, cached for this directory, so repeated calls
        // agree and do not go back to the disk.
        Debug::LogWarning(std::string("device id not stored: ") + e.what());
        return s.deviceIdCache = RandomHex(16);
    }
}

// Records and logs the address; no browser is started.
void Application::OpenURL(const std::string& url) {
    S().openedURLs.push_back(url);
    Debug::Log("Application.OpenURL: " + url);
}
const std::vector<std::string>& Application::openedURLs() { return S().openedURLs; }

int Application::targetFrameRate() { return S().targetFrameRate; }
void Application::SetTargetFrameRate(int fps) { S().targetFrameRate = fps; }
bool Application::multiTouchEnabled() { return S().multiTouch; }
void Application::SetMultiTouchEnabled(bool e) { S().multiTouch = e; }
bool Application::isSplashFinished() { return S().splashFinished; }
void Application::SetSplashFinished(bool f) { S().splashFinished = f; }
const std::string& Application::graphicsDeviceName() { return S().graphicsDevice; }
void Application::SetGraphicsDeviceName(const std::string& n) { S().graphicsDevice = n; }

void Application::SimulatePause(bool paused) {
    Broadcast([&](Component& c) {
        // Checked right before the call, as an earlier hook in the same walk may have disabled
        // this component.
        if (c.isActiveAndEnabled()) detail::SafeCall([&] { c.OnApplicationPause(paused); }, "OnApplicationPause");
    });
    S().pauseListeners.Raise(paused);
}

void Application::SimulateFocus(bool focused) {
    Broadcast([&](Component& c) {
        if (c.isActiveAndEnabled()) detail::SafeCall([&] { c.OnApplicationFocus(focused); }, "OnApplicationFocus");
    });
    S().focusListeners.Raise(focused);
}

ListenerList<bool>& Application::pauseListeners() { return S().pauseListeners; }
ListenerList<bool>& Application::focusListeners() { return S().focusListeners; }

// Raises a flag that stays up until ClearQuit; the caller goes on running.
void Application::Quit() { S().quit = true; }
bool Application::quitRequested() { return S().quit; }
void Application::ClearQuit() { S().quit = false; }

void Application::GCCollect() { S().gcCount++; }
int Application::gcCollectCount() { return S().gcCount; }
void Application::UnloadUnusedAssets() {
    // Counted before the listeners run, so a listener that reads the count sees this request
    // included.
    S().unloadCount++;
    S().unloadListeners.Raise();
}
int Application::unloadUnusedAssetsCount() { return S().unloadCount; }
ListenerList<>& Application::unloadUnusedAssetsListeners() { return S().unloadListeners; }

} // namespace engine
