#pragma once
// The UI tree as text: what every enabled canvas holds, in draw order, one
// line per object and one indented line per UI component, with the laid-out
// lines of texts. Stable and diff-friendly, so two frames (or a frame and an
// expected file) compare line by line:
//
//   screen 1080x1920
//   canvas Scene/UICanvas  layer=Default  order=0
//   Scene/UICanvas/Panel/Title  rect=40,100 1000x80
//       Text  size=48  align=MiddleCenter  wrap  color=#ffffffff  raycast
//         | Settings
//
// Rectangles are in screen pixels from the top-left corner, as in a
// screenshot. A safe area smaller than the screen follows its size
// ("screen 1080x1920  safe-area=0,80 1080x1780"). Flags after the rectangle: "inactive" (not active in the
// hierarchy; its children are left out), "hidden" (active but nothing of it
// shows: no alpha left or masked away), "alpha=" (the canvas groups' alpha
// when below 1). Control characters in names and texts are written as \xNN.
#include <string>

namespace engine::UIDump {

std::string Text();

} // namespace engine::UIDump
