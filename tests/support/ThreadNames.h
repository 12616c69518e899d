#pragma once
// The threads of this process by the names the system lists them under
// (/proc/self/task/*/comm), for tests that check which threads still run.
#include <chrono>
#include <string>
#include <vector>

namespace vela::test {

std::vector<std::string> ThreadNames();
// True when a thread of this process carries `name`.
bool ThreadRunning(const std::string& name);
// The names that begin with `prefix` ("vela-": the engine's threads), sorted.
std::vector<std::string> ThreadsNamed(const std::string& prefix);
// ThreadsNamed once the system has let go of the threads that have ended: a
// joined thread may stay listed for a moment after its join returned, so the
// list is read again, for at most `patience`, until none is left.
std::vector<std::string> ThreadsStillNamed(const std::string& prefix,
                                           std::chrono::milliseconds patience = std::chrono::seconds(5));

} // namespace vela::test
