/*
 * Creates sprites whose rectangle lies within their texture, and borders that lie within that
 * rectangle. The short constructor delegates to the full one, so both pass the same checks.
 */
#include "engine/assets/Sprite.h"

#include "engine/core/Errors.h"

namespace engine {

// The texture is passed on as a copy because the rectangle argument reads it too, and arguments
// have no fixed evaluation order. A null texture gets an empty rectangle here and is rejected by
// the other constructor.
Sprite::Sprite(std::string name, std::shared_ptr<Texture2D> texture)
    : Sprite(std::move(name), texture,
             texture ? Rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())) : Rect(),
             Vector2(0.5f, 0.5f)) {}

Sprite::Sprite(std::string name, std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot)
    : Asset(std::move(name)), m_texture(std::move(texture)), m_rect(rect), m_pivot(pivot) {
    if (!m_texture) throw ArgumentNullException("a sprite needs a texture");
    if (rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0 || rect.xMax() > m_texture->width() ||
        rect.yMax() > m_texture->height())
        throw ArgumentException("sprite \"" + this->name() + "\": rectangle outside its texture");
}

void Sprite::SetBorder(Vector4 b) {
    // Opposite borders may meet but not cross: in a width of 10, left 6 and right 4 pass, left 6
    // and right 5 throw.
    if (b.x < 0 || b.y < 0 || b.z < 0 || b.w < 0 || b.x + b.z > m_rect.width || b.y + b.w > m_rect.height)
        throw ArgumentException("sprite \"" + name() + "\": borders outside its rectangle");
    m_border = b;
}

} // namespace engine
