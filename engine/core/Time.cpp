/*
 * Reads and sets the one shared State, which starts with its default values on first use; only
 * realtimeSinceStartup bypasses it and asks the engine.
 */
#include "engine/core/Time.h"

#include "engine/core/Engine.h"

namespace engine {

Time::State& Time::state() {
    static State s;
    return s;
}

double Time::time() { return state().time; }
double Time::unscaledTime() { return state().unscaledTime; }
double Time::deltaTime() { return state().deltaTime; }
double Time::unscaledDeltaTime() { return state().unscaledDeltaTime; }
int64_t Time::frameCount() { return state().frameCount; }
double Time::timeScale() { return state().timeScale; }
// A negative scale is stored as 0, so -2 stops the scaled clock instead of running it backwards.
void Time::SetTimeScale(double scale) { state().timeScale = scale < 0 ? 0 : scale; }
double Time::maximumDeltaTime() { return state().maximumDeltaTime; }
void Time::SetMaximumDeltaTime(double seconds) { state().maximumDeltaTime = seconds; }
double Time::realtimeSinceStartup() { return Engine::Instance().RealtimeSinceStartup(); }

} // namespace engine
