// The stall rule of a wait on transfers: a stop (no byte for the stop window)
// and a trickle (too few bytes over the longer rate window) both end it, a
// transfer that keeps the rate never; restarting the rate window leaves the
// stop rule running.
#include "engine/net/StallWatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using engine::StallWatch;
using Verdict = engine::StallWatch::Verdict;

struct Stall {
    double time;
    Verdict verdict;
};

// Steps a watch of a 10-second stop window (30-second rate window) and 1,000
// bytes a second in frames of 0.1 s for 60 s, `bytesAt(t)` received at time t,
// restarting the rate window at `restartAt`; the first stall it reports, or none.
std::optional<Stall> FirstStall(const std::function<uint64_t(double)>& bytesAt, std::optional<double> restartAt) {
    StallWatch watch(10.0, 1000);
    watch.Start(0.0);
    for (int frame = 1; frame <= 600; ++frame) {
        const double t = frame / 10.0;
        if (restartAt && frame == static_cast<int>(*restartAt * 10)) watch.RestartRateWindow(t, bytesAt(t));
        const Verdict verdict = watch.Check(t, bytesAt(t));
        if (verdict != Verdict::Moving) return Stall{t, verdict};
    }
    return std::nullopt;
}

TEST(StallWatch, AStopOrATrickleEndsTheWaitAndASteadyTransferNever) {
    struct Case {
        const char* name;
        std::function<uint64_t(double)> bytesAt;
        std::optional<double> restartAt;
        std::optional<Stall> stall;
    };
    const auto trickle = [](double t) { return static_cast<uint64_t>(t / 1.5) * 2; };
    const Case cases[] = {
        {"nothing ever comes: a stop before the rate window is full", [](double) { return uint64_t{0}; }, std::nullopt,
         Stall{10.1, Verdict::Stopped}},
        {"steady above the rate", [](double t) { return static_cast<uint64_t>(t * 1100); }, std::nullopt, std::nullopt},
        {"fast, then nothing from 5 s", [](double t) { return static_cast<uint64_t>(std::min(t, 5.0) * 5000); },
         std::nullopt, Stall{15.1, Verdict::Stopped}},
        {"2 bytes every 1.5 s: never a stop, a trickle after the rate window", trickle, std::nullopt,
         Stall{30.1, Verdict::Trickled}},
        {"the same with the rate window restarted at 20 s", trickle, 20.0, Stall{50.1, Verdict::Trickled}},
        {"nothing, rate window restarted at 5 s: the stop rule runs on", [](double) { return uint64_t{0}; }, 5.0,
         Stall{10.1, Verdict::Stopped}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto stall = FirstStall(c.bytesAt, c.restartAt);
        ASSERT_EQ(stall.has_value(), c.stall.has_value()) << (stall ? stall->time : -1);
        if (stall) {
            EXPECT_NEAR(stall->time, c.stall->time, 0.15);
            EXPECT_EQ(stall->verdict, c.stall->verdict);
        }
    }
}

TEST(StallWatch, ATrickleReportsTheBytesOfItsWindow) {
    StallWatch watch(10.0, 1000);
    watch.Start(0.0);
    Verdict verdict = Verdict::Moving;
    double t = 0;
    for (int frame = 1; frame <= 400 && verdict == Verdict::Moving; ++frame) {
        t = frame / 10.0;
        verdict = watch.Check(t, static_cast<uint64_t>(t * 100)); // 100 bytes a second
    }
    EXPECT_EQ(verdict, Verdict::Trickled);
    EXPECT_NEAR(static_cast<double>(watch.windowBytes()), 3000.0, 20.0);
}

} // namespace
