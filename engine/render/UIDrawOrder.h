#pragma once
// The canvases' objects in the order they are drawn, for the UI dump and the
// renderer. Canvases that sort on their own (root canvases and nested ones
// that override the sorting) draw by sorting layer, then sorting order, then
// hierarchy order, as hits are ordered; inside one, objects draw depth-first,
// parents before children. A nested canvas that does not override the sorting
// draws in place as part of its parent's tree.
#include "engine/core/Math.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Canvas;
class GameObject;

struct UIDrawItem {
    std::shared_ptr<GameObject> object;
    int depth = 0; // below the sorting canvas's object (which is 0)
};

struct UIDrawCanvas {
    std::shared_ptr<Canvas> canvas;
    std::vector<UIDrawItem> items; // the canvas's own object first
};

// The enabled sorting canvases in draw order (bottom first), each with its
// objects. Objects that are not active in the hierarchy are listed (so a dump
// can show them) but their children are not.
std::vector<UIDrawCanvas> CollectUIDrawOrder();

// "Scene/UICanvas/Panel": object names from the scene root down.
std::string ObjectPath(const GameObject& go);

// The object's rectangle on the screen in pixels, origin at the top-left
// corner and y growing downwards, as in a screenshot. An object without a
// rectangle transform has an empty rectangle at its position.
Rect ScreenRectOf(const GameObject& go);

} // namespace engine
