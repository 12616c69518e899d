#pragma once
// Draws what the enabled canvases show into a picture of the screen's size,
// with cairo: canvases by sorting layer and order, objects in draw order;
// images (sprites from bundles with their tint; Simple, Sliced by the
// sprite's border, Tiled and Filled), raw images (texture and uvRect), plain
// rectangles, texts in the fonts of FontLibrary laid out exactly as
// FontMetric lays them out, canvas-group alpha and masks. Filled images fill
// from the left (Horizontal), from the bottom (Vertical), or clockwise: from
// the left edge around the bottom-left corner (Radial90), from the left around
// the bottom edge's centre (Radial180), from the top around the centre
// (Radial360). Graphics the renderer does not know (skeletons) draw nothing.
// Textures are decoded once and kept while they are alive; one that cannot be
// decoded, or is larger than 4096 x 4096, draws as its colour.
//
//   engine::UIRenderer renderer;
//   renderer.Render().WritePng("frame.png");
#include "engine/render/UIPicture.h"

#include <memory>

namespace engine {

class UIRenderer {
public:
    UIRenderer();
    ~UIRenderer();
    UIRenderer(const UIRenderer&) = delete;
    UIRenderer& operator=(const UIRenderer&) = delete;

    // The current frame at Screen::width() x Screen::height() (as laid out now:
    // run the canvas update first for the frame's final state).
    UIPicture Render();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace engine
