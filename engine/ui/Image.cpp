/*
 * Holds the sprite and fill settings of an image and marks it dirty when one really changes. Only
 * the sprite determines the preferred size, so SetSprite marks the layout too, while the other
 * setters mark just the vertices.
 */
#include "engine/ui/Image.h"

#include "engine/assets/Sprite.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/UIComponentFields.h"

namespace engine {

void Image::SetSprite(std::shared_ptr<Sprite> sprite) {
    if (sprite == m_sprite) return;
    m_sprite = std::move(sprite);
    SetAllDirty();
}

void Image::SetType(Type t) {
    if (t == m_type) return;
    m_type = t;
    SetVerticesDirty();
}

void Image::SetFillMethod(FillMethod m) {
    if (m == m_fillMethod) return;
    m_fillMethod = m;
    SetVerticesDirty();
}

void Image::SetFillAmount(float amount) {
    // Clamped before the comparison, so setting 1.5 on a full image counts as no change and queues
    // no rebuild.
    amount = std::clamp(amount, 0.0f, 1.0f);
    if (amount == m_fillAmount) return;
    m_fillAmount = amount;
    SetVerticesDirty();
}

void Image::SetPreserveAspect(bool v) {
    if (v == m_preserveAspect) return;
    m_preserveAspect = v;
    SetVerticesDirty();
}

} // namespace engine

namespace engine {

namespace {
Vector2 SpritePixelSize(const std::shared_ptr<Sprite>& s) { return s ? s->size() : Vector2{}; }
} // namespace

float Image::preferredWidth() const { return SpritePixelSize(m_sprite).x; }
float Image::preferredHeight() const { return SpritePixelSize(m_sprite).y; }

void Image::SetNativeSize() {
    auto rt = rectTransform();
    if (!rt || !m_sprite) return;
    // The anchors are brought together first so that the size delta alone gives the size, with no
    // stretch between them added.
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta(SpritePixelSize(m_sprite));
}

} // namespace engine

namespace engine {
namespace {

// The initialiser runs for its side effect, registering the type under the name "Image"; the comma
// operator then supplies the value true.
[[maybe_unused]] const bool kRegistered = (ComponentRegistry::Register<Image>("Image",
    FieldTable<Image>()
        .Include(GraphicFields())
        .Field("sprite", &Image::sprite, &Image::SetSprite)
        .Field("type", &Image::type, &Image::SetType)
        .Field("fillMethod", &Image::fillMethod, &Image::SetFillMethod)
        .Field("fillAmount", &Image::fillAmount, &Image::SetFillAmount)
        .Field("preserveAspect", &Image::preserveAspect, &Image::SetPreserveAspect)), true);

} // namespace
} // namespace engine
