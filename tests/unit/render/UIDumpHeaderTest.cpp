// The dump's first line: the screen's size, and the safe area when it leaves
// part of the screen out (as a rectangle from the top-left, like the rest).
#include "engine/render/UIDump.h"
#include "engine/ui/Screen.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(UIDumpHeaderTest, TheScreenAndASafeAreaThatLeavesSomethingOut) {
    struct Case {
        const char* name;
        int width, height;
        std::optional<engine::Rect> safeArea; // bottom-left origin, as the engine keeps it
        const char* firstLine;
    };
    const Case cases[] = {
        {"the whole screen is safe", 1080, 1920, std::nullopt, "screen 1080x1920"},
        {"a notch at the top and a bar at the bottom", 1080, 1920, engine::Rect(0, 40, 1080, 1780),
         "screen 1080x1920  safe-area=0,100 1080x1780"},
        {"rounded sides", 600, 800, engine::Rect(20, 0, 560, 800), "screen 600x800  safe-area=20,0 560x800"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Screen::SetResolution(c.width, c.height);
        if (c.safeArea) engine::Screen::SetSafeArea(*c.safeArea);
        const std::string dump = engine::UIDump::Text();
        EXPECT_EQ(dump.substr(0, dump.find('\n')), c.firstLine);
    }
}

} // namespace
