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
//
// A window draws with Redraw: the renderer keeps the last frame and draws
// again only the rectangle where something changed since, which it returns
// for the window to upload.
//
//   engine::UIRenderer renderer;
//   renderer.Render().WritePng("frame.png");
//   engine::PixelRect changed = renderer.Redraw();   // renderer.frame() is up to date
#include "engine/render/UIPicture.h"

#include <memory>

namespace engine {

// A rectangle of a picture in whole pixels, origin at the top-left corner.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const PixelRect&) const = default;
};

class UIRenderer {
public:
    UIRenderer();
    ~UIRenderer();
    UIRenderer(const UIRenderer&) = delete;
    UIRenderer& operator=(const UIRenderer&) = delete;

    // The current frame at Screen::width() x Screen::height() (as laid out now:
    // run the canvas update first for the frame's final state).
    UIPicture Render();

    // Brings frame() up to the current frame, drawing again only where it
    // changed since the last call: around every graphic whose drawing (place,
    // clip, colour, alpha, sprite, fill, text...) differs, at its old place
    // and its new one. Returns that rectangle, empty when nothing changed; the
    // whole picture at the first call and after the screen changed size.
    PixelRect Redraw();
    // The picture Redraw keeps (black before the first call).
    const UIPicture& frame() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace engine
