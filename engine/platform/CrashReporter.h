#pragma once
// The crash reporter of the analytics SDK, as a recording layer (SdkCallLog):
// whether uncaught errors count as fatal, and the non-fatal reports it got.
// Safe from any thread.
#include <string>
#include <vector>

namespace engine {

class CrashReporter {
public:
    static void SetReportUncaughtExceptionsAsFatal(bool fatal);
    static bool reportUncaughtExceptionsAsFatal();
    // Records a non-fatal error with its message (the message carries the stack trace).
    static void RecordNonFatal(const std::string& message);
    static std::vector<std::string> nonFatalReports();
    static void ResetForTesting();
};

} // namespace engine
