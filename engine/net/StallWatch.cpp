/*
 * Combines a stop rule kept here with a rate rule left to TransferRateWatch.
 */
#include "engine/net/StallWatch.h"

namespace engine {

StallWatch::StallWatch(double stopSeconds, int64_t minBytesPerSecond)
    : m_stopSeconds(stopSeconds), m_rate(stopSeconds * TransferRateWatch::kWindowsPerRateWindow, minBytesPerSecond) {}

void StallWatch::Start(double now, uint64_t bytes, std::optional<uint64_t> remaining) {
    m_lastBytes = bytes;
    m_lastByteTime = now;
    m_rate.Start(now, bytes, remaining);
}

// The stop rule does not record this count, so if it differs from the last one, the next Check
// takes that as progress.
void StallWatch::RestartRateWindow(double now, uint64_t bytes, std::optional<uint64_t> remaining) {
    m_rate.Start(now, bytes, remaining);
}

StallWatch::Verdict StallWatch::Check(double now, uint64_t bytes, std::optional<uint64_t> remaining) {
    if (bytes != m_lastBytes) {
        m_lastBytes = bytes;
        m_lastByteTime = now;
    }
    // The rate window takes every frame's sample, also while the stop rule decides.
    const bool trickled = m_rate.Stalled(now, bytes, remaining);
    // Strictly greater: with a 10 s limit and the last change at 100, 110 is not yet Stopped.
    if (now - m_lastByteTime > m_stopSeconds) return Verdict::Stopped;
    return trickled ? Verdict::Trickled : Verdict::Moving;
}

} // namespace engine
