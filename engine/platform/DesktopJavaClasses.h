#pragma once
// The Java classes that the player ships, as implemented on this machine, and
// the few knobs of the desktop device behind them:
//
//   kJavaPlayerClassName        the player class; static field "currentActivity"
//                               (an "android.app.Activity": getPackageName()).
//   "com.velaframewrok.MyAsset" ExistsFile(String)Z, GetBytes(String)[B over the
//                               app package (JavaRuntime::SetPackageFileReader).
//   "com.velaframewrok.MyVibrator"  the vibration methods, checked as Android
//                               checks vibration effects; answers from DesktopVibrator.
//   "com.doreze.MyVolcengine"   the data-analytics plug-in: every call also goes
//                               as one JSON line to DesktopAnalyticsPlugin::journalPath().
//
// Every call to them is in JavaRuntime::calls().
#include "engine/platform/JavaRuntime.h"

#include <string>
#include <vector>

namespace engine {

inline constexpr const char* kJavaPlayerClassName = "com.vela.engine.Player";
inline constexpr const char* kJavaActivityClassName = "android.app.Activity";
inline constexpr const char* kJavaAssetClassName = "com.velaframewrok.MyAsset";
inline constexpr const char* kJavaVibratorClassName = "com.velaframewrok.MyVibrator";
inline constexpr const char* kJavaAnalyticsPluginClassName = "com.doreze.MyVolcengine";

// What the desktop device answers to HasVibrator and HasAmplitudeControl
// (both true until set).
class DesktopVibrator {
public:
    static void SetAbilities(bool hasVibrator, bool hasAmplitudeControl);
    static bool hasVibrator();
    static bool hasAmplitudeControl();
};

// The journal of the data-analytics plug-in: one line per call,
//   {"method":"DotEvent","args":["Update_start","{...}"],"time":1700000000}
// appended to "AnalyticsPluginJournal.jsonl" in the persistent data directory
// (nothing is written while that directory is not set).
class DesktopAnalyticsPlugin {
public:
    static constexpr const char* kJournalFileName = "AnalyticsPluginJournal.jsonl";
    // What GetSdkVersion answers.
    static constexpr const char* kSdkVersion = "1.0.0-desktop";
    static std::string journalPath();
};

// The definitions registered at the first use of the bridge.
std::vector<JavaClassDefinition> ShippedJavaClasses();
// Back to a fresh device: abilities, the activity object, the session id.
void ResetShippedJavaClassState();

namespace detail {
JavaClassDefinition MakePlayerClass();
JavaClassDefinition MakeActivityClass();
JavaClassDefinition MakeAssetClass();
JavaClassDefinition MakeVibratorClass();
JavaClassDefinition MakeAnalyticsPluginClass();
void ResetPlayerClassState();
void ResetVibratorClassState();
void ResetAnalyticsPluginClassState();
} // namespace detail

} // namespace engine
