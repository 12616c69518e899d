#pragma once
// Shows a texture (or a plain colour without one), through the uvRect part
// of it. Its native size is the texture's pixel size scaled by the uvRect.
#include "engine/ui/Graphic.h"

#include <memory>

namespace engine {

class Texture2D;

class RawImage : public Graphic {
public:
    const std::shared_ptr<Texture2D>& texture() const { return m_texture; }
    void SetTexture(std::shared_ptr<Texture2D> texture);
    Rect uvRect() const { return m_uvRect; }
    void SetUvRect(Rect r);

    void SetNativeSize() override;

private:
    std::shared_ptr<Texture2D> m_texture;
    Rect m_uvRect{0, 0, 1, 1};
};

} // namespace engine
