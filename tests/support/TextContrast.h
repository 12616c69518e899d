#pragma once
// How legible the texts of a laid-out UI tree are: the contrast of each text
// (relative luminance of sRGB, as the accessibility guidelines define it for
// body text) against what is drawn under it. Under a text lie the graphics
// drawn before it (earlier in the hierarchy) whose rectangle holds the text's
// centre, over `layers` (a panel's own background), over whatever lies below
// the tree: a layer that is not opaque is judged over both black and white.
// Hidden objects (template cells kept to be cloned) count as shown.
#include "engine/core/Math.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class GameObject;
}

namespace vela::test {

double Contrast(engine::Color a, engine::Color b);
// `top` drawn over the opaque `under`.
engine::Color Over(engine::Color top, engine::Color under);
std::string Hex(engine::Color c);

// The lowest contrast of each text under `root`, with a line naming the text,
// its colour and what it is over.
std::vector<std::pair<double, std::string>> TextContrasts(const std::shared_ptr<engine::GameObject>& root,
                                                          const std::vector<engine::Color>& layers = {});

} // namespace vela::test
