/*
 * Keeps the screen size and safe area in one shared state that the getters read and the setters
 * write.
 */
#include "engine/ui/Screen.h"

#include <algorithm>

namespace engine {

namespace {
struct ScreenState {
    int width = 1080;
    int height = 1920;
    Rect safeArea{0, 0, 1080, 1920};
};
// Built on first use, so a call during static initialization still finds it ready.
ScreenState& S() {
    static ScreenState s;
    return s;
}
} // namespace

int Screen::width() { return S().width; }
int Screen::height() { return S().height; }

void Screen::SetResolution(int width, int height) {
    S().width = std::max(1, width);
    S().height = std::max(1, height);
    S().safeArea = Rect(0, 0, static_cast<float>(S().width), static_cast<float>(S().height));
}

Rect Screen::safeArea() { return S().safeArea; }
void Screen::SetSafeArea(Rect area) { S().safeArea = area; }

} // namespace engine
