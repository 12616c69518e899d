#pragma once
// A rendered frame of the UI: pixels of the screen's size, origin at the
// top-left corner, readable for checks and writable as PNG.
#include "engine/core/File.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class UIPicture {
public:
    // An opaque black picture.
    UIPicture(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    // Red, green, blue, alpha (not premultiplied); transparent outside the picture.
    std::array<uint8_t, 4> Pixel(int x, int y) const;
    // Outside the picture nothing happens.
    void SetPixel(int x, int y, std::array<uint8_t, 4> rgba);

    Bytes EncodePng() const;
    // Written to a temporary sibling and renamed into place.
    void WritePng(const std::string& path) const;

    // The cairo image surface (cairo_surface_t*), for the renderer.
    void* surface() const { return m_surface.get(); }

private:
    int m_width;
    int m_height;
    std::shared_ptr<void> m_surface;
};

} // namespace engine
