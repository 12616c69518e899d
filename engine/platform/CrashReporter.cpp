/*
 * Keeps a fatal flag and a growing list of messages in one process-wide state behind a mutex. Both
 * recording setters enter the call in SdkCallLog before they take the lock, so the log is never
 * called with it held. Reads return copies, and ResetForTesting leaves SdkCallLog untouched.
 */
#include "engine/platform/CrashReporter.h"

#include "engine/platform/SdkCallLog.h"

#include <mutex>

namespace engine {

namespace {

constexpr const char* kSdk = "CrashReporter";

struct ReporterState {
    std::mutex mutex;
    bool fatal = false;
    std::vector<std::string> reports;
};

// Created on first use and never deleted, so it stays usable while static objects are destroyed at
// exit.
ReporterState& S() {
    static ReporterState* s = new ReporterState();
    return *s;
}

} // namespace

void CrashReporter::SetReportUncaughtExceptionsAsFatal(bool fatal) {
    SdkCallLog::Record(kSdk, "SetReportUncaughtExceptionsAsFatal", {fatal ? "true" : "false"});
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.fatal = fatal;
}

bool CrashReporter::reportUncaughtExceptionsAsFatal() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.fatal;
}

void CrashReporter::RecordNonFatal(const std::string& message) {
    SdkCallLog::Record(kSdk, "RecordNonFatal", {message});
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.reports.push_back(message);
}

std::vector<std::string> CrashReporter::nonFatalReports() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.reports;
}

void CrashReporter::ResetForTesting() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.fatal = false;
    s.reports.clear();
}

} // namespace engine
