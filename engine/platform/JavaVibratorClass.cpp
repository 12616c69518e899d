// "com.velaframewrok.MyVibrator": vibration. Nothing vibrates on this machine
// (the runtime records the calls), but the arguments are checked the way
// Android's vibration effects check them, so a call that would fail on a
// phone fails here too.
#include "engine/platform/DesktopJavaClasses.h"

#include <algorithm>
#include <atomic>

namespace engine {

namespace {

std::atomic<bool> g_hasVibrator{true};
std::atomic<bool> g_hasAmplitudeControl{true};

// Lies outside both accepted amplitude ranges, so each check has to exempt it by name.
constexpr int32_t kDefaultAmplitude = -1;
constexpr int32_t kKnownEffects[] = {0, 1, 2, 5}; // click, double click, tick, heavy click

[[noreturn]] void IllegalArgument(const std::string& message) {
    throw AndroidJavaException("java.lang.IllegalArgumentException", message);
}

template <class T>
const std::vector<T>& ArrayArgument(const JavaValue& v, const char* what) {
    // Overload matching lets null through for an array parameter, so it has to be caught here
    // before the array is read.
    if (v.IsNull()) throw AndroidJavaException("java.lang.NullPointerException", std::string(what) + " is null");
    if constexpr (std::is_same_v<T, int64_t>) return v.AsLongArray();
    else return v.AsIntArray();
}

// Stricter than a waveform step: a duration of 0 and an amplitude of 0 are both refused here,
// while a waveform may contain either.
void CheckOneShot(int64_t milliseconds, int32_t amplitude) {
    if (milliseconds <= 0) IllegalArgument("timing must be > 0, not " + std::to_string(milliseconds));
    if (amplitude != kDefaultAmplitude && (amplitude < 1 || amplitude > 255))
        IllegalArgument("amplitude must either be DEFAULT_AMPLITUDE, or between 1 and 255 inclusive, not " +
                        std::to_string(amplitude));
}

// A null amplitudes pointer stands for the overload without amplitudes. Timings {0, 200, 100} with
// repeat 1 pass, while {0, 0} fails because no step lasts any time.
void CheckWaveform(const std::vector<int64_t>& timings, const std::vector<int32_t>* amplitudes, int32_t repeat) {
    if (timings.empty()) IllegalArgument("timings must not be empty");
    if (amplitudes && amplitudes->size() != timings.size())
        IllegalArgument("timing and amplitude arrays must be of equal length");
    if (std::any_of(timings.begin(), timings.end(), [](int64_t t) { return t < 0; }))
        IllegalArgument("timings must all be >= 0");
    // This test is also true for an empty list, which the first check has already refused with its
    // own message.
    if (std::all_of(timings.begin(), timings.end(), [](int64_t t) { return t == 0; }))
        IllegalArgument("at least one timing must be > 0");
    if (amplitudes && std::any_of(amplitudes->begin(), amplitudes->end(), [](int32_t a) {
            return a != kDefaultAmplitude && (a < 0 || a > 255);
        }))
        IllegalArgument("amplitudes must all be DEFAULT_AMPLITUDE or between 0 and 255");
    // The size is cast to a signed type because comparing against size_t would turn -1 into a huge
    // number and refuse it. With three timings, -1 to 2 are accepted.
    if (repeat < -1 || repeat >= static_cast<int64_t>(timings.size()))
        throw AndroidJavaException("java.lang.ArrayIndexOutOfBoundsException",
                                   "repeat index " + std::to_string(repeat) + " for " +
                                       std::to_string(timings.size()) + " timings");
}

// The null value is what the runtime requires from a method declared "V".
JavaValue None() { return JavaValue(); }

} // namespace

// Changes only what the two Has queries report. The vibrate methods do not consult the flags, so
// bad arguments fail even with no vibrator.
void DesktopVibrator::SetAbilities(bool hasVibrator, bool hasAmplitudeControl) {
    g_hasVibrator = hasVibrator;
    g_hasAmplitudeControl = hasAmplitudeControl;
}
bool DesktopVibrator::hasVibrator() { return g_hasVibrator; }
bool DesktopVibrator::hasAmplitudeControl() { return g_hasAmplitudeControl; }

namespace detail {

// The runtime matches argument count and kinds to the descriptor before a lambda runs, so the
// lambdas index and convert without checking; a descriptor and its lambda must change together.
JavaClassDefinition MakeVibratorClass() {
    JavaClassDefinition def(kJavaVibratorClassName);
    def.Static("VibrateOneShot", "(J)V", [](JavaInstance&, const JavaArgs& a) {
        CheckOneShot(a[0].AsLong(), kDefaultAmplitude);
        return None();
    });
    def.Static("VibrateOneShot", "(JI)V", [](JavaInstance&, const JavaArgs& a) {
        CheckOneShot(a[0].AsLong(), a[1].AsInt());
        return None();
    });
    def.Static("VibrateWaveform", "([JI)V", [](JavaInstance&, const JavaArgs& a) {
        CheckWaveform(ArrayArgument<int64_t>(a[0], "timings"), nullptr, a[1].AsInt());
        return None();
    });
    def.Static("VibrateWaveform", "([J[II)V", [](JavaInstance&, const JavaArgs& a) {
        // Null amplitudes raise an exception rather than meaning default strength. If both arrays
        // are null, which one is named is not fixed, since C++ leaves the evaluation order of
        // arguments open.
        CheckWaveform(ArrayArgument<int64_t>(a[0], "timings"), &ArrayArgument<int32_t>(a[1], "amplitudes"),
                      a[2].AsInt());
        return None();
    });
    def.Static("VibratePredefined", "(I)V", [](JavaInstance&, const JavaArgs& a) {
        int32_t id = a[0].AsInt();
        // The accepted ids have a gap: 2 and 5 pass, 3 and 4 are refused.
        if (std::find(std::begin(kKnownEffects), std::end(kKnownEffects), id) == std::end(kKnownEffects))
            IllegalArgument("unknown predefined effect " + std::to_string(id));
        return None();
    });
    def.Static("HasVibrator", "()Z", [](JavaInstance&, const JavaArgs&) { return JavaValue(g_hasVibrator.load()); });
    def.Static("HasAmplitudeControl", "()Z",
               [](JavaInstance&, const JavaArgs&) { return JavaValue(g_hasAmplitudeControl.load()); });
    def.Static("VibrateCancel", "()V", [](JavaInstance&, const JavaArgs&) { return None(); });
    return def;
}

// Restores the same values the flags start with.
void ResetVibratorClassState() { DesktopVibrator::SetAbilities(true, true); }

} // namespace detail

} // namespace engine
