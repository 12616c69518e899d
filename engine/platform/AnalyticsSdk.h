#pragma once
// The analytics SDK as a recording layer (SdkCallLog). Before use, the SDK's
// dependencies are checked, and fixed where possible, on a file worker
// (FileWorkers); the continuation runs on that worker with the resulting
// status. Events then go
// to the default app instance's analytics. The crash reporter of the same SDK
// is CrashReporter.h.
//
//   AnalyticsSdk::CheckAndFixDependenciesAsync([](DependencyStatus s) {   // worker thread
//       if (s == DependencyStatus::Available) ready = true;
//   });
//   AnalyticsSdk::LogEvent("Update_end", {{"result", int64_t{1}}});
#include <functional>
#include <future>
#include <string>
#include <variant>
#include <vector>

namespace engine {

enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdating,
    UnavailableUpdateRequired,
    UnavailableOther,
};

const char* DependencyStatusName(DependencyStatus status);

// One event parameter: a 64-bit integer, a 64-bit float or text.
struct AnalyticsParameter {
    std::string name;
    std::variant<int64_t, double, std::string> value;
    friend bool operator==(const AnalyticsParameter&, const AnalyticsParameter&) = default;
};

struct AnalyticsEvent {
    std::string name;
    std::vector<AnalyticsParameter> parameters;
};

// The SDK's default app instance.
class AnalyticsApp {
public:
    const std::string& name() const { return m_name; }

private:
    friend class AnalyticsSdk;
    AnalyticsApp() = default;
    std::string m_name = "[DEFAULT]";
};

class AnalyticsSdk {
public:
    // Runs the check on a file worker, then `onComplete` there with the
    // status. The future is ready once `onComplete` has returned; an exception
    // leaving `onComplete` is logged and does not reach the future. A check
    // that the shut-down workers refuse never runs: its future is broken.
    static std::shared_future<DependencyStatus> CheckAndFixDependenciesAsync(
        std::function<void(DependencyStatus)> onComplete);
    // What the following checks report (Available until set).
    static void SetDependencyStatus(DependencyStatus status);

    static AnalyticsApp& DefaultInstance();

    static void LogEvent(const std::string& name);
    static void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters);
    static std::vector<AnalyticsEvent> loggedEvents();

    // Waits for every check started so far to end.
    static void WaitForDependencyChecks();
    static void ResetForTesting();
};

} // namespace engine
