/*
 * Keeps the dependency status, the check workers and the logged events in one process-wide state
 * behind a mutex, and records the SDK calls in SdkCallLog. A check copies the status under the
 * lock and starts a thread that logs, runs the continuation and then makes the future ready. An
 * event goes to the call log as text and to the state with its typed values, from which
 * loggedEvents returns a copy. Waiting joins the threads, and a reset waits before it restores the
 * defaults.
 */
#include "engine/platform/AnalyticsSdk.h"

#include "engine/core/Debug.h"
#include "engine/platform/SdkCallLog.h"

#include <mutex>
#include <thread>

namespace engine {

namespace {

constexpr const char* kSdk = "AnalyticsSdk";

struct AnalyticsState {
    std::mutex mutex;
    DependencyStatus status = DependencyStatus::Available;
    std::vector<std::thread> workers;
    std::vector<AnalyticsEvent> events;
};

AnalyticsState& S() {
    static AnalyticsState* s = new AnalyticsState(); // workers may outlive static destruction
    return *s;
}

std::string ParameterText(const AnalyticsParameter& p) {
    struct Visitor {
        std::string operator()(int64_t v) const { return std::to_string(v); }
        // Gives six decimals: 0.5 is logged as 0.500000.
        std::string operator()(double v) const { return std::to_string(v); }
        // The quotes tell text from numbers in the log: the text 1 appears as "1", the integer as
        // 1.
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
    return "UnavailableOther";
}

std::shared_future<DependencyStatus> AnalyticsSdk::CheckAndFixDependenciesAsync(
    std::function<void(DependencyStatus)> onComplete) {
    SdkCallLog::Record(kSdk, "CheckAndFixDependenciesAsync");
    // Shared so that the promise lives until the worker has set it, even after this function has
    // returned.
    auto promise = std::make_shared<std::promise<DependencyStatus>>();
    std::shared_future<DependencyStatus> done = promise->get_future().share();
    auto& s = S();
    std::lock_guard lock(s.mutex);
    // Copied at the start: a later SetDependencyStatus affects only checks started after it.
    DependencyStatus status = s.status;
    s.workers.emplace_back([promise, status, onComplete = std::move(onComplete)] {
        SdkCallLog::Record(kSdk, "DependencyCheckCompleted", {DependencyStatusName(status)});
        if (onComplete) {
            // An exception that left the thread function would end the process, and the future
            // would never become ready.
            try {
                onComplete(status);
            } catch (const std::exception& e) {
                Debug::LogException(std::string("dependency check continuation: ") + e.what());
            } catch (...) {
                Debug::LogException("dependency check continuation: unknown exception");
            }
        }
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
    SdkCallLog::Record(kSdk, "LogEvent", std::move(args));
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.events.push_back({name, parameters});
}

std::vector<AnalyticsEvent> AnalyticsSdk::loggedEvents() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.events;
}

void AnalyticsSdk::WaitForDependencyChecks() {
    std::vector<std::thread> workers;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        // Taken out under the lock but joined without it: a continuation may call LogEvent, which
        // needs the same mutex. For the join, this must not be called from a continuation, whose
        // thread would wait for itself.
        workers.swap(s.workers);
    }
    for (auto& w : workers) w.join();
}

void AnalyticsSdk::ResetForTesting() {
    // Must come before the lock, since the wait takes the same non-recursive mutex.
    WaitForDependencyChecks();
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.status = DependencyStatus::Available;
    s.events.clear();
}

} // namespace engine
