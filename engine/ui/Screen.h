#pragma once
// The device screen as the UI sees it: size in pixels and the safe area (the
// part not covered by notches, rounded corners or system bars). Both are
// settable, so the player and tests can stand in for any device. A new size
// resets the safe area to the whole screen; set the safe area after the size.
#include "engine/core/Math.h"

namespace engine {

class Screen {
public:
    static int width();
    static int height();
    // Sizes below 1 pixel are raised to 1.
    static void SetResolution(int width, int height);

    // Origin at the bottom-left corner, in pixels.
    static Rect safeArea();
    static void SetSafeArea(Rect area);
};

} // namespace engine
