/*
 * Keeps one process-wide list of SDK calls behind a mutex. Record appends an entry and then writes
 * the log line. Readers work on a copy taken under the lock.
 */
#include "engine/platform/SdkCallLog.h"

#include "engine/core/Debug.h"

#include <mutex>

namespace engine {

namespace {

struct LogState {
    std::mutex mutex;
    std::vector<SdkCall> calls;
};

LogState& S() {
    static LogState* s = new LogState();
    return *s;
}

} // namespace

void SdkCallLog::Record(const std::string& sdk, const std::string& operation, std::vector<std::string> args) {
    // The line is built first because args is moved into the list below; logging waits until the
    // lock is released.
    std::string line = "[" + sdk + "] " + operation;
    for (auto& a : args) line += " " + a;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        s.calls.push_back({sdk, operation, std::move(args)});
    }
    Debug::Log(line);
}

std::vector<SdkCall> SdkCallLog::calls() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.calls;
}

std::vector<std::string> SdkCallLog::OperationsOf(const std::string& sdk) {
    std::vector<std::string> out;
    for (auto& c : calls())
        if (c.sdk == sdk) out.push_back(c.operation);
    return out;
}

void SdkCallLog::Clear() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.calls.clear();
}

} // namespace engine
