#pragma once
// LangImage puts the sprite of its key's localised resource path into the
// image component on its object when it is created, and by default sizes the
// image to the sprite.
#include "engine/core/Behaviour.h"
#include "engine/ui/Image.h"

#include <memory>
#include <string>

namespace vela {

namespace detail { struct LangComponentFields; }

class LangImage : public engine::Behaviour {
protected:
    // Raises InvalidOperationException when the object has no Image, and
    // KeyNotFoundException when the key has no resource path.
    void Awake() override;

private:
    friend struct detail::LangComponentFields;

    std::shared_ptr<engine::Image> m_Image;
    std::string m_LangKey;
    bool m_SetNativeSize = true;
};

} // namespace vela
