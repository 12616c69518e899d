#pragma once
// A "UICanvas" like the one of the app package's first scene: a root canvas
// scaled to a 1080 x 1920 reference resolution, matching the height, with
// the shell's built-in resources from the source tree as the app package.
#include <memory>

namespace engine {
class GameObject;
}

namespace vela::test {

std::shared_ptr<engine::GameObject> MakeShellCanvas();

} // namespace vela::test
