#pragma once
// A sprite: a rectangle of a texture with a pivot (0..1 within the rectangle)
// and a border that sliced images keep unstretched.
#include "engine/assets/Texture2D.h"
#include "engine/core/Math.h"

#include <memory>

namespace engine {

class Sprite final : public Asset {
public:
    // The whole texture, pivot in the centre.
    Sprite(std::string name, std::shared_ptr<Texture2D> texture);
    Sprite(std::string name, std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot);

    const char* typeName() const override { return "Sprite"; }
    const std::shared_ptr<Texture2D>& texture() const { return m_texture; }
    // In texture pixels, origin at the texture's bottom-left corner.
    Rect rect() const { return m_rect; }
    // Left, bottom, right, top, in pixels in from the rectangle's edges (0 when not sliced).
    Vector4 border() const { return m_border; }
    // Throws ArgumentException when the borders are negative or overlap.
    void SetBorder(Vector4 border);
    Vector2 pivot() const { return m_pivot; }
    // The sprite's pixel size: the native size of an image that shows it.
    Vector2 size() const { return m_rect.size(); }

private:
    std::shared_ptr<Texture2D> m_texture;
    Rect m_rect;
    Vector2 m_pivot;
    Vector4 m_border;
};

} // namespace engine
