#pragma once
// Runs engine frames on the real clock for integration tests that talk to
// real servers: frames about a millisecond apart (the network needs real
// time to pass, not frames) until a condition holds or a limit is reached.
#include <chrono>
#include <functional>

namespace vela::test {

// True when pred() became true before `limit` passed.
bool RunRealFramesUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(10));
void RunRealFramesFor(std::chrono::milliseconds duration);

} // namespace vela::test
