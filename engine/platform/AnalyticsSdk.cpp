/*
 * Keeps analytics events in memory, notes SDK calls in SdkCallLog, and answers dependency checks
 * with a status that can be set. A check takes the status at the time of the call, runs on the
 * file workers, and reports through a callback and a shared future. One mutex guards the state
 * shared by the calling threads and the workers; it is not held while a check runs or is waited
 * for.
 */
#include "engine/platform/AnalyticsSdk.h"

#include "engine/core/Debug.h"
#include "engine/core/FileWorkers.h"
#include "engine/core/detail/SafeCall.h"
#include "engine/platform/SdkCallLog.h"

#include <mutex>

namespace engine {

namespace {

constexpr const char* kSdk = "AnalyticsSdk";

struct AnalyticsState {
    std::mutex mutex;
    DependencyStatus status = DependencyStatus::Available;
    std::vector<std::shared_future<DependencyStatus>> checks; // started, not yet waited for
    std::vector<AnalyticsEvent> events;
};

AnalyticsState& S() {
    static AnalyticsState* s = new AnalyticsState(); // a check may end during static destruction
    return *s;
}

// Gives the log's text form: an integer 3 becomes level=3, a double 1.5 becomes score=1.500000,
// and strings are put in quotes without escaping.
std::string ParameterText(const AnalyticsParameter& p) {
    struct Visitor {
        std::string operator()(int64_t v) const { return std::to_string(v); }
        std::string operator()(double v) const { return std::to_string(v); }
        std::string operator()(const std::string& v) const { return "\"" + v + "\""; }
    };
    return p.name + "=" + std::visit(Visitor{}, p.value);
}

} // namespace

const char* DependencyStatusName(DependencyStatus status) {
    switch (status) {
    case DependencyStatus::Available: return "Available";
    case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
    case DependencyStatus::UnavailableUpdateRequired: return "UnavailableUpdateRequired";
    case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    // A value outside the enumerators counts as the general failure.
    return "UnavailableOther";
}

std::shared_future<DependencyStatus> AnalyticsSdk::CheckAndFixDependenciesAsync(
    std::function<void(DependencyStatus)> onComplete) {
    SdkCallLog::Record(kSdk, "CheckAndFixDependenciesAsync");
    // Held by shared pointer because a promise can only be moved, while the closure may need to be
    // copyable.
    auto promise = std::make_shared<std::promise<DependencyStatus>>();
    std::shared_future<DependencyStatus> done = promise->get_future().share();
    auto& s = S();
    DependencyStatus status;
    {
        std::lock_guard lock(s.mutex);
        // Taken now, so a later SetDependencyStatus does not change a check already under way.
        status = s.status;
        s.checks.push_back(done);
    }
    // Once the file workers are shut down the check never runs: the promise
    // goes unset, and the future reports it broken.
    FileWorkers::Run([promise, status, onComplete = std::move(onComplete)] {
        SdkCallLog::Record(kSdk, "DependencyCheckCompleted", {DependencyStatusName(status)});
        if (onComplete) detail::SafeCall([&] { onComplete(status); }, "dependency check continuation");
        // Set after the callback, so whoever waits on the future also waits for onComplete. The
        // callback must therefore not wait for its own check.
        promise->set_value(status);
    });
    return done;
}

void AnalyticsSdk::SetDependencyStatus(DependencyStatus status) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.status = status;
}

AnalyticsApp& AnalyticsSdk::DefaultInstance() {
    static AnalyticsApp* app = new AnalyticsApp();
    SdkCallLog::Record(kSdk, "DefaultInstance");
    return *app;
}

void AnalyticsSdk::LogEvent(const std::string& name) { LogEvent(name, {}); }

void AnalyticsSdk::LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) {
    std::vector<std::string> args = {name};
    for (auto& p : parameters) args.push_back(ParameterText(p));
    // The log gets text, the name first and then one entry per parameter; the event below keeps
    // the typed values.
    SdkCallLog::Record(kSdk, "LogEvent", std::move(args));
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.events.push_back({name, parameters});
}

std::vector<AnalyticsEvent> AnalyticsSdk::loggedEvents() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    // Returns a copy made under the lock, so the caller can read it while other threads log.
    return s.events;
}

void AnalyticsSdk::WaitForDependencyChecks() {
    std::vector<std::shared_future<DependencyStatus>> checks;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        // Taking the list out lets the waits run unlocked; a callback that logs an event needs
        // this mutex and would otherwise block for good. A broken promise ends the wait too, as
        // wait does not throw its error.
        checks.swap(s.checks);
    }
    for (auto& c : checks) c.wait();
}

void AnalyticsSdk::ResetForTesting() {
    // Comes first so that the callback of a running check cannot add events after the clear.
    WaitForDependencyChecks();
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.status = DependencyStatus::Available;
    s.events.clear();
}

} // namespace engine
