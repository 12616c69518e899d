#pragma once
// Tells a transfer that still moves from one that only trickles: a trickle
// (a few bytes now and then) is as stalled as a transfer that stops, and a
// rule of "no byte for N seconds" alone lets it hold a wait for ever. The
// watch is fed, once per frame, the bytes received so far; it reports a stall
// when, over the last full window, fewer bytes came than the minimum rate asks
// for (or than were still to come at the window's start, when that is less,
// so the small tail of a transfer is not taken for a trickle). Users keep
// their "no byte for N seconds" rule for a stop and give the watch a longer
// window, so a burst or a pause of a slow link is not taken for a trickle.
//
//   engine::TransferRateWatch watch(30.0, engine::TransferRateWatch::kMinBytesPerSecond);
//   watch.Start(Time::time());
//   ... every frame: if (watch.Stalled(Time::time(), receivedBytes, bytesStillToCome)) give up;
//
// Main thread; any clock in seconds (the frame clock in the updater).
#include <cstdint>
#include <deque>
#include <optional>

namespace engine {

class TransferRateWatch {
public:
    // The least rate a transfer may keep over a window: about a slow mobile
    // link shared by all transfers of a phase.
    static constexpr int64_t kMinBytesPerSecond = 1024;
    // The window of that rule, in windows of the "no byte" rule it goes with.
    static constexpr double kWindowsPerRateWindow = 3.0;

    TransferRateWatch(double windowSeconds, int64_t minBytesPerSecond);

    // Begins a window at `now` with `bytes` received (and `remaining` still to come, when known).
    void Start(double now, uint64_t bytes = 0, std::optional<uint64_t> remaining = std::nullopt);
    // Records `bytes` received so far at `now` (with the bytes still to come,
    // when known); true when the last full window saw too few.
    bool Stalled(double now, uint64_t bytes, std::optional<uint64_t> remaining = std::nullopt);

    double windowSeconds() const { return m_windowSeconds; }
    // The bytes that came in the window of the last Stalled call.
    uint64_t windowBytes() const { return m_windowBytes; }
    int64_t minBytesPerSecond() const { return m_minBytesPerSecond; }

private:
    struct Sample {
        double time;
        uint64_t bytes;
        std::optional<uint64_t> remaining;
    };
    double m_windowSeconds;
    int64_t m_minBytesPerSecond;
    std::deque<Sample> m_samples;
    uint64_t m_windowBytes = 0;
};

} // namespace engine
