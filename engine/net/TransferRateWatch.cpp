#include "engine/net/TransferRateWatch.h"

#include <algorithm>

namespace engine {

TransferRateWatch::TransferRateWatch(double windowSeconds, int64_t minBytesPerSecond)
    : m_windowSeconds(windowSeconds), m_minBytesPerSecond(std::max<int64_t>(minBytesPerSecond, 0)) {}

void TransferRateWatch::Start(double now, uint64_t bytes, std::optional<uint64_t> remaining) {
    m_samples.clear();
    m_samples.push_back({now, bytes, remaining});
}

bool TransferRateWatch::Stalled(double now, uint64_t bytes, std::optional<uint64_t> remaining) {
    if (m_samples.empty()) Start(now, bytes, remaining);
    m_samples.push_back({now, bytes, remaining});
    const double windowStart = now - m_windowSeconds;
    // The base is the latest sample at or before the window's start.
    while (m_samples.size() > 1 && m_samples[1].time <= windowStart) m_samples.pop_front();
    const Sample& base = m_samples.front();
    m_windowBytes = bytes >= base.bytes ? bytes - base.bytes : 0;
    if (base.time >= windowStart) return false; // no full window yet (the rule is "more than" a window)
    uint64_t needed = static_cast<uint64_t>(static_cast<double>(m_minBytesPerSecond) * m_windowSeconds);
    if (base.remaining) needed = std::min(needed, *base.remaining);
    needed = std::max<uint64_t>(needed, 1); // at least a byte per window, as ever
    return m_windowBytes < needed;
}

} // namespace engine
