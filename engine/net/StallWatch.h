#pragma once
// Tells a wait on transfers when they have stalled: when no byte has come for
// `stopSeconds` (a stop), or when, over a window TransferRateWatch::
// kWindowsPerRateWindow times as long, fewer bytes came than the minimum rate
// asks for (a trickle, which holds a wait as long as a stop does). Fed once a
// frame with the bytes received so far.
//
//   engine::StallWatch watch(10.0, engine::TransferRateWatch::kMinBytesPerSecond);
//   watch.Start(Time::time());
//   ... every frame: if (watch.Check(Time::time(), receivedBytes) != engine::StallWatch::Verdict::Moving) give up;
//
// Main thread; any clock in seconds (the frame clock in the updater).
#include "engine/net/TransferRateWatch.h"

#include <cstdint>
#include <optional>

namespace engine {

class StallWatch {
public:
    enum class Verdict { Moving, Stopped, Trickled };

    StallWatch(double stopSeconds, int64_t minBytesPerSecond);

    // Begins both rules at `now` with `bytes` received (and `remaining` still to come, when known).
    void Start(double now, uint64_t bytes = 0, std::optional<uint64_t> remaining = std::nullopt);
    // Begins a new rate window at `now` and leaves the stop rule running (a
    // second transfer joined the wait).
    void RestartRateWindow(double now, uint64_t bytes, std::optional<uint64_t> remaining = std::nullopt);
    // Records `bytes` received so far at `now` (with the bytes still to come,
    // when known, so the small tail of a transfer is not taken for a trickle):
    // Stopped when no byte came for stopSeconds, else Trickled when the last
    // full rate window saw too few, else Moving.
    Verdict Check(double now, uint64_t bytes, std::optional<uint64_t> remaining = std::nullopt);

    double stopSeconds() const { return m_stopSeconds; }
    double rateWindowSeconds() const { return m_rate.windowSeconds(); }
    int64_t minBytesPerSecond() const { return m_rate.minBytesPerSecond(); }
    // The bytes that came in the rate window of the last Check.
    uint64_t windowBytes() const { return m_rate.windowBytes(); }

private:
    double m_stopSeconds;
    TransferRateWatch m_rate;
    uint64_t m_lastBytes = 0;
    double m_lastByteTime = 0;
};

} // namespace engine
