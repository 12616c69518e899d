/*
 * Puts a localised sprite into the object's image on creation.
 */
#include "framework/lang/LangImage.h"

#include "framework/assets/Assets.h"
#include "framework/lang/LangManager.h"
#include "framework/lang/LangComponentHelpers.h"

namespace vela {

void LangImage::Awake() {
    // Overwrites any reference m_Image already held, so the image used is the one on this object.
    m_Image = GetComponent<engine::Image>();
    if (!m_Image) detail::ThrowMissingComponent("LangImage", gameObject()->name(), "Image");
    Assets::SetImage(m_Image, LangManager::GetResPath(m_LangKey));
    if (m_SetNativeSize) m_Image->SetNativeSize();
}

} // namespace vela
