#pragma once
// The record of every call that the outside SDK layers (SocialSdk,
// AnalyticsSdk, CrashReporter, AttributionSdk) received, in order, for tests
// and for a person reading the log: each call is also written to the platform
// log as "[<sdk>] <operation> <arguments>". Safe from any thread.
#include <string>
#include <vector>

namespace engine {

struct SdkCall {
    std::string sdk;
    std::string operation;
    std::vector<std::string> args;
};

class SdkCallLog {
public:
    static void Record(const std::string& sdk, const std::string& operation, std::vector<std::string> args = {});
    static std::vector<SdkCall> calls();
    // The operations `sdk` received, in order.
    static std::vector<std::string> OperationsOf(const std::string& sdk);
    static void Clear();
};

} // namespace engine
