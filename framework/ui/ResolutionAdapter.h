#pragma once
// ResolutionAdapter: the process-wide measure of the real screen against the
// UI's design resolution. It classifies the screen's and the safe area's
// aspect ratios, works out the fit-in and envelope scales (screen pixels per
// design unit), gives the safe-area insets in pixels and in design units, and
// checks every frame (a scheduler task) whether the screen size changed,
// measuring again and telling `onScreenSizeChanged` when it has.
//
//   vela::ResolutionAdapter::Init(scaler->referenceResolution());
//   float s = vela::ResolutionAdapter::envelopeScale();  // cover the whole screen
//   vela::ResolutionAdapter::onScreenSizeChanged().Add(engine::Action<>::Bind<&Hud::Relayout>(this));
//
// Before Init every value is zero and `inited` is false. Only the adapter
// writes its values.
#include "engine/core/Math.h"
#include "framework/ui/AspectType.h"
#include "framework/ui/CallbackList.h"

namespace vela {

class ResolutionAdapter {
public:
    ResolutionAdapter() = delete;

    // Sets the design resolution, measures, and registers the per-frame size
    // check (once for the process: a later Init measures again and keeps the
    // one check). Throws ArgumentException unless both sides are positive.
    static void Init(engine::Vector2 referenceResolution);

    // Safe-area insets in screen pixels: top (notch), bottom (home
    // indicator), left, right.
    static void GetSafeEdgeSize_InScreen(float& notchOffset, float& homeIndicatorOffset, float& side1Offset,
                                         float& side2Offset);
    // The same insets in design units (pixels / fitInScale); all 0 before Init.
    static void GetSafeEdgeSize_InDesign(float& notchOffset, float& homeIndicatorOffset, float& side1Offset,
                                         float& side2Offset);
    // The safe area in design units: x, y are the offset of its centre from
    // the design frame's centre, width and height its size.
    static engine::Rect GetSafeArea_InDesign();

    static bool inited();
    static engine::Vector2 screenResolution();
    static float screenAspect();
    // Origin at the bottom-left corner, in pixels.
    static engine::Rect safeArea();
    static float safeAspect();
    static engine::Vector2 designResolution();
    static float designAspect();
    static AspectType screenAspectType();
    static AspectType safeAspectType();
    // Pixels per design unit with the whole design frame inside the screen
    // (1 when the aspects are exactly equal).
    static float fitInScale();
    // Pixels per design unit with the design frame covering the whole screen
    // (1 when the aspects are exactly equal).
    static float envelopeScale();
    // The same as fitInScale.
    static float screenScale() { return fitInScale(); }

    // Raised after a screen-size change has been measured, so listeners read
    // the new values. A change of the safe area alone is not noticed.
    static CallbackList<ResolutionAdapter>& onScreenSizeChanged();

private:
    struct State;
    static State& state();
    static void Measure();
    // The scheduler task: runs every frame.
    static void CheckScreenSize();
};

} // namespace vela
