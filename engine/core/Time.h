#pragma once
// The frame clocks, read once per frame by the engine. `time` is the scaled
// clock (stops at timeScale 0, each step clamped to maximumDeltaTime);
// `unscaledTime` follows the clock; realtimeSinceStartup is read live.
#include <cstdint>

namespace engine {

class Time {
public:
    static double time();
    static double unscaledTime();
    static double deltaTime();
    static double unscaledDeltaTime();
    static double realtimeSinceStartup();
    static int64_t frameCount();
    static double timeScale();
    static void SetTimeScale(double scale);
    static double maximumDeltaTime();
    static void SetMaximumDeltaTime(double seconds);

private:
    friend class Engine;
    struct State {
        double time = 0, unscaledTime = 0, deltaTime = 0, unscaledDeltaTime = 0;
        int64_t frameCount = 0;
        double timeScale = 1, maximumDeltaTime = 1.0 / 3.0;
    };
    static State& state();
};

} // namespace engine
