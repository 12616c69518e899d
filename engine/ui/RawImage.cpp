/*
 * Swaps the texture or the part of it shown, marking the graphic dirty only when the value
 * differs, and registers both as fields.
 */
#include "engine/ui/RawImage.h"

#include "engine/assets/Texture2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/UIComponentFields.h"

namespace engine {

void RawImage::SetTexture(std::shared_ptr<Texture2D> texture) {
    if (texture == m_texture) return;
    m_texture = std::move(texture);
    SetVerticesDirty();
    SetMaterialDirty();
}

void RawImage::SetUvRect(Rect r) {
    if (r == m_uvRect) return;
    m_uvRect = r;
    SetVerticesDirty();
}

void RawImage::SetNativeSize() {
    auto rt = rectTransform();
    if (!rt || !m_texture) return;
    // Bringing the anchors together takes the parent's size out of the result, so the size delta
    // alone is the size: a 256 pixel wide texture at uvRect width 0.5 gives 128.
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta({m_texture->width() * m_uvRect.width, m_texture->height() * m_uvRect.height});
}

} // namespace engine

namespace engine {
namespace {

[[maybe_unused]] const bool kRegistered = (ComponentRegistry::Register<RawImage>("RawImage",
    FieldTable<RawImage>()
        .Include(GraphicFields())
        .Field("texture", &RawImage::texture, &RawImage::SetTexture)
        .Field("uvRect", &RawImage::uvRect, &RawImage::SetUvRect)), true);

} // namespace
} // namespace engine
