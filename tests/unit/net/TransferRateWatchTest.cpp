// The minimum-rate rule: a transfer that moves on is never cut, one that
// trickles below the rate for a whole window is, and the small tail of a
// transfer (less to come than the rate asks for) is held to what is left.
#include "engine/net/TransferRateWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

using engine::TransferRateWatch;

// Steps a watch of a 10-second window and 1,000 bytes a second in frames of
// 0.1 s for `seconds`, `bytesAt(t)` received at time t; the first time it
// reports a stall, or none.
std::optional<double> FirstStall(double seconds, const std::function<uint64_t(double)>& bytesAt,
                                 std::optional<uint64_t> total = std::nullopt) {
    TransferRateWatch watch(10.0, 1000);
    watch.Start(0.0, 0, total);
    for (int frame = 1; frame <= static_cast<int>(seconds * 10); ++frame) {
        const double t = frame / 10.0;
        const uint64_t bytes = bytesAt(t);
        std::optional<uint64_t> remaining;
        if (total) remaining = *total > bytes ? *total - bytes : 0;
        if (watch.Stalled(t, bytes, remaining)) return t;
    }
    return std::nullopt;
}

TEST(TransferRateWatch, ATrickleIsCutAfterAWindowAndASteadyOrBurstyTransferNever) {
    struct Case {
        const char* name;
        std::function<uint64_t(double)> bytesAt;
        std::optional<uint64_t> total;
        std::optional<double> stall; // when it is reported
    };
    const Case cases[] = {
        {"nothing ever comes", [](double) { return uint64_t{0}; }, std::nullopt, 10.1},
        {"2 bytes every 1.5 s", [](double t) { return static_cast<uint64_t>(t / 1.5) * 2; }, std::nullopt, 10.1},
        {"half the rate", [](double t) { return static_cast<uint64_t>(t * 500); }, std::nullopt, 10.1},
        {"a little above the rate", [](double t) { return static_cast<uint64_t>(t * 1100); }, std::nullopt, std::nullopt},
        {"a burst of 20,000 bytes every 5 s", [](double t) { return static_cast<uint64_t>(t / 5.0 + 1) * 20000; },
         std::nullopt, std::nullopt},
        {"fast, then slowing to nothing at 30 s", [](double t) { return static_cast<uint64_t>(std::min(t, 30.0) * 5000); },
         std::nullopt, 38.1},
        {"a tail of 300 bytes that all come within the window, slowly",
         [](double t) { return static_cast<uint64_t>(std::min(t * 40, 300.0)); }, uint64_t{300}, std::nullopt},
        {"a tail of 300 bytes of which 100 never come",
         [](double t) { return static_cast<uint64_t>(std::min(t * 40, 200.0)); }, uint64_t{300}, 10.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto stall = FirstStall(15.0 + (c.stall ? *c.stall : 0), c.bytesAt, c.total);
        ASSERT_EQ(stall.has_value(), c.stall.has_value()) << (stall ? *stall : -1);
        if (stall) { // within a frame or so
            EXPECT_NEAR(*stall, *c.stall, 0.15);
        }
    }
}

} // namespace
