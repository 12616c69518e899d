/*
 * Turns the key into a resource path and puts that texture into the raw image.
 */
#include "framework/lang/LangTextureImage.h"

#include "framework/assets/Assets.h"
#include "framework/lang/LangManager.h"
#include "framework/lang/LangComponentHelpers.h"

namespace vela {

void LangTextureImage::Awake() {
    m_TextureImage = GetComponent<engine::RawImage>();
    if (!m_TextureImage) detail::ThrowMissingComponent("LangTextureImage", gameObject()->name(), "RawImage");
    Assets::SetTextureImage(m_TextureImage, LangManager::GetResPath(m_LangKey));
    // Comes after the texture is set, because the native size is the texture's.
    if (m_SetNativeSize) m_TextureImage->SetNativeSize();
}

} // namespace vela
