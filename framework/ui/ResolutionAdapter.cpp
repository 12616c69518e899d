/*
 * Keeps one set of screen measurements that the getters read. Init stores the design resolution,
 * measures once and registers the per-frame check; the check measures again when the screen size
 * differs from the last one seen. Insets are derived on demand from the stored safe area, so they
 * are as recent as the last measurement. Subscribers live in the same state and can be added
 * before Init.
 */
#include "framework/ui/ResolutionAdapter.h"

#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/Format.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Screen.h"
#include "framework/core/Scheduler.h"

#include <fmt/format.h>

namespace vela {

// The default values are what callers see before Init; a fit-in scale of 0 also serves as the mark
// for "not measured".
struct ResolutionAdapter::State {
    bool sm_Inited = false;
    engine::Vector2 sm_ScreenResolution;
    float sm_ScreenAspect = 0;
    engine::Rect sm_SafeArea;
    float sm_SafeAspect = 0;
    engine::Vector2 sm_DesignResolution;
    float sm_DesignAspect = 0;
    AspectType sm_ScreenAspectType = AspectType::Wide;
    AspectType sm_SafeAspectType = AspectType::Wide;
    float sm_FitInScale = 0;
    float sm_EnvelopeScale = 0;
    engine::Vector2 sm_LastScreenSize;
    CallbackList<ResolutionAdapter> sm_OnScreenSizeChanged;
};

namespace {

// The usual text forms of the engine's vectors and rectangles, two decimals.
std::string ToText(engine::Vector2 v) { return fmt::format("({:.2f}, {:.2f})", v.x, v.y); }

std::string ToText(const engine::Rect& r) {
    return fmt::format("(x:{:.2f}, y:{:.2f}, width:{:.2f}, height:{:.2f})", r.x, r.y, r.width, r.height);
}

// The comparison is exact, with no tolerance: against a 1920 by 1080 design, a 1366 by 768 screen
// has an aspect of about 1.7786 against 1.7778 and counts as Wide.
AspectType Classify(float aspect, float designAspect) {
    if (aspect > designAspect) return AspectType::Wide;
    if (aspect < designAspect) return AspectType::Tall;
    return AspectType::Standard;
}

engine::Vector2 CurrentScreenSize() {
    return {static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
}

} // namespace

// A function-local static is built on first use, so the state can be reached even during the
// start-up of other source files.
ResolutionAdapter::State& ResolutionAdapter::state() {
    static State s;
    return s;
}

void ResolutionAdapter::Init(engine::Vector2 referenceResolution) {
    // Every measurement divides by the design sides.
    if (!(referenceResolution.x > 0) || !(referenceResolution.y > 0))
        throw engine::ArgumentException(
            "the design resolution needs a positive width and height, got " + ToText(referenceResolution));
    State& s = state();
    // Recorded before measuring so that the first scheduled check does not take the starting size
    // for a change.
    s.sm_LastScreenSize = CurrentScreenSize();
    s.sm_DesignResolution = referenceResolution;
    Measure();
    // One task per callback: a second Init finds this one registered.
    Scheduler::Update(Scheduler::Callback::Bind<&ResolutionAdapter::CheckScreenSize>());
}

// Refreshes every stored value from the current screen and the design resolution, which must
// already be set because its sides are divisors here. It raises no callback; that is left to
// CheckScreenSize.
void ResolutionAdapter::Measure() {
    State& s = state();
    s.sm_Inited = true;
    s.sm_ScreenResolution = CurrentScreenSize();
    s.sm_SafeArea = engine::Screen::safeArea();

    const float w = s.sm_ScreenResolution.x, h = s.sm_ScreenResolution.y;
    const float dw = s.sm_DesignResolution.x, dh = s.sm_DesignResolution.y;
    s.sm_ScreenAspect = w / h;
    s.sm_SafeAspect = s.sm_SafeArea.width / s.sm_SafeArea.height;
    s.sm_DesignAspect = dw / dh;

    s.sm_ScreenAspectType = Classify(s.sm_ScreenAspect, s.sm_DesignAspect);
    // The fit-in scale comes from the side that runs out first, the envelope scale from the other.
    // With a 1920 by 1080 design on a 2400 by 1080 screen the type is Wide: fit-in is 1080 / 1080
    // = 1 and envelope is 2400 / 1920 = 1.25.
    switch (s.sm_ScreenAspectType) {
    case AspectType::Wide:
        s.sm_FitInScale = h / dh;
        s.sm_EnvelopeScale = w / dw;
        break;
    case AspectType::Tall:
        s.sm_FitInScale = w / dw;
        s.sm_EnvelopeScale = h / dh;
        break;
    case AspectType::Standard:
        // The design frame is the screen's shape: both scales stay 1.
        s.sm_FitInScale = 1;
        s.sm_EnvelopeScale = 1;
        break;
    }
    // The safe area is classified separately, since its insets can give it another type than the
    // screen; the scales above depend on the screen's type alone.
    s.sm_SafeAspectType = Classify(s.sm_SafeAspect, s.sm_DesignAspect);

    engine::Debug::Log(engine::Format("screenResolution: {0}", ToText(s.sm_ScreenResolution)));
    engine::Debug::Log(engine::Format("safeArea: {0}", ToText(s.sm_SafeArea)));
    engine::Debug::Log(engine::Format("screenType: {0}", ToString(s.sm_ScreenAspectType)));
}

void ResolutionAdapter::CheckScreenSize() {
    State& s = state();
    const engine::Vector2 size = CurrentScreenSize();
    // Most of the per-frame cost is avoided here: an unchanged size ends the check before any
    // measuring or logging.
    if (size == s.sm_LastScreenSize) return;
    // The order matters: values and last size are updated first, then the canvases, and callbacks
    // run at the end, so that they find both the measurements and the canvas layout current.
    Measure();
    s.sm_LastScreenSize = size;
    engine::Canvas::ForceUpdateCanvases();
    s.sm_OnScreenSizeChanged.Raise();
}

void ResolutionAdapter::GetSafeEdgeSize_InScreen(float& notchOffset, float& homeIndicatorOffset,
                                                 float& side1Offset, float& side2Offset) {
    const State& s = state();
    const engine::Rect& safe = s.sm_SafeArea;
    // The safe area's origin is at the bottom, so the top inset is what remains above its upper
    // edge. On a 2400 by 1080 screen with a safe area at (120, 20) of 2220 by 1060, top is 0,
    // bottom 20, left 120 and right 60.
    notchOffset = s.sm_ScreenResolution.y - (safe.y + safe.height);
    homeIndicatorOffset = safe.y;
    side1Offset = safe.x;
    side2Offset = s.sm_ScreenResolution.x - (safe.x + safe.width);
}

void ResolutionAdapter::GetSafeEdgeSize_InDesign(float& notchOffset, float& homeIndicatorOffset,
                                                 float& side1Offset, float& side2Offset) {
    const float scale = state().sm_FitInScale;
    if (!(scale > 0)) {
        // Not measured yet: no insets rather than a division by zero.
        notchOffset = homeIndicatorOffset = side1Offset = side2Offset = 0;
        return;
    }
    GetSafeEdgeSize_InScreen(notchOffset, homeIndicatorOffset, side1Offset, side2Offset);
    notchOffset /= scale;
    homeIndicatorOffset /= scale;
    side1Offset /= scale;
    side2Offset /= scale;
}

engine::Rect ResolutionAdapter::GetSafeArea_InDesign() {
    float top = 0, bottom = 0, left = 0, right = 0;
    GetSafeEdgeSize_InDesign(top, bottom, left, right);
    const engine::Vector2 design = state().sm_DesignResolution;
    // Half the difference of opposite insets gives the shift of the centre: left 120 and right 60
    // move it 30 to the right, and a larger bottom inset moves it up. The size is the design frame
    // less the insets.
    return {(left - right) / 2, (bottom - top) / 2, design.x - (left + right), design.y - (bottom + top)};
}

bool ResolutionAdapter::inited() { return state().sm_Inited; }
engine::Vector2 ResolutionAdapter::screenResolution() { return state().sm_ScreenResolution; }
float ResolutionAdapter::screenAspect() { return state().sm_ScreenAspect; }
engine::Rect ResolutionAdapter::safeArea() { return state().sm_SafeArea; }
float ResolutionAdapter::safeAspect() { return state().sm_SafeAspect; }
engine::Vector2 ResolutionAdapter::designResolution() { return state().sm_DesignResolution; }
float ResolutionAdapter::designAspect() { return state().sm_DesignAspect; }
AspectType ResolutionAdapter::screenAspectType() { return state().sm_ScreenAspectType; }
AspectType ResolutionAdapter::safeAspectType() { return state().sm_SafeAspectType; }
float ResolutionAdapter::fitInScale() { return state().sm_FitInScale; }
float ResolutionAdapter::envelopeScale() { return state().sm_EnvelopeScale; }
CallbackList<ResolutionAdapter>& ResolutionAdapter::onScreenSizeChanged() { return state().sm_OnScreenSizeChanged; }

} // namespace vela
