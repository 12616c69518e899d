/*
 * Wraps a cairo image surface as a picture that can be read and written per pixel and saved as
 * PNG. Cairo keeps its 32-bit pixels with the colours already multiplied by alpha, so SetPixel
 * multiplies and Pixel divides back. The surface is held by a shared_ptr, so copies of a UIPicture
 * share the same pixels.
 */
#include "engine/render/UIPicture.h"

#include "engine/core/Errors.h"

#include <cairo.h>

namespace engine {

UIPicture::UIPicture(int width, int height) : m_width(width), m_height(height) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // cairo reports failure through an error surface, not a null pointer, and that surface is
    // released before throwing.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        throw ArgumentException("UIPicture: cannot make a picture of " + std::to_string(width) + "x" + std::to_string(height));
    }
    m_surface.reset(s, [](void* p) { cairo_surface_destroy(static_cast<cairo_surface_t*>(p)); });
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
}

std::array<uint8_t, 4> UIPicture::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return {0, 0, 0, 0};
    auto* s = static_cast<cairo_surface_t*>(m_surface.get());
    // Finishes pending drawing before the memory is read directly.
    cairo_surface_flush(s);
    const unsigned char* row = cairo_image_surface_get_data(s) + static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(s);
    const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
    const uint8_t a = p >> 24;
    // Adding a / 2 rounds to nearest: a stored 64 at alpha 128 gives 16384 / 128 = 128.
    auto un = [a](uint32_t c) { return static_cast<uint8_t>(a == 0 ? 0 : (c * 255 + a / 2) / a); };
    return {un((p >> 16) & 0xFF), un((p >> 8) & 0xFF), un(p & 0xFF), a};
}

void UIPicture::SetPixel(int x, int y, std::array<uint8_t, 4> rgba) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    auto* s = static_cast<cairo_surface_t*>(m_surface.get());
    cairo_surface_flush(s);
    unsigned char* row = cairo_image_surface_get_data(s) + static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(s);
    const uint32_t a = rgba[3];
    auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
    reinterpret_cast<uint32_t*>(row)[x] = a << 24 | pre(rgba[0]) << 16 | pre(rgba[1]) << 8 | pre(rgba[2]);
    // Tells cairo that the pixels were changed without its drawing calls.
    cairo_surface_mark_dirty(s);
}

Bytes UIPicture::EncodePng() const {
    Bytes out;
    auto write = [](void* closure, const unsigned char* data, unsigned int length) {
        // cairo delivers the PNG in pieces, so each is appended.
        static_cast<Bytes*>(closure)->insert(static_cast<Bytes*>(closure)->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
    };
    auto* s = static_cast<cairo_surface_t*>(m_surface.get());
    if (cairo_surface_write_to_png_stream(s, write, &out) != CAIRO_STATUS_SUCCESS)
        throw InvalidOperationException("UIPicture: the PNG could not be encoded");
    return out;
}

void UIPicture::WritePng(const std::string& path) const { File::WriteAllBytes(path, EncodePng()); }

} // namespace engine
