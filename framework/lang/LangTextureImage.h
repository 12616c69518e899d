#pragma once
// LangTextureImage puts the texture of its key's localised resource path into
// the raw image component on its object when it is created, and by default
// sizes the image to the texture.
#include "engine/core/Behaviour.h"
#include "engine/ui/RawImage.h"

#include <memory>
#include <string>

namespace vela {

namespace detail { struct LangComponentFields; }

class LangTextureImage : public engine::Behaviour {
protected:
    // Raises InvalidOperationException when the object has no RawImage, and
    // KeyNotFoundException when the key has no resource path.
    void Awake() override;

private:
    friend struct detail::LangComponentFields;

    std::shared_ptr<engine::RawImage> m_TextureImage;
    std::string m_LangKey;
    bool m_SetNativeSize = true;
};

} // namespace vela
