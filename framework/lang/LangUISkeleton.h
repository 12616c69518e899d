#pragma once
// LangUISkeleton gives the skeletal-animation UI graphic on its object the
// skeleton data of its key's localised resource path when it is created, and
// rebuilds the animation state from it.
#include "engine/anim/SkeletonAnimation.h"
#include "engine/core/Behaviour.h"

#include <memory>
#include <string>

namespace vela {

namespace detail { struct LangComponentFields; }

class LangUISkeleton : public engine::Behaviour {
protected:
    // Raises InvalidOperationException when the object has no
    // SkeletonGraphic, and KeyNotFoundException when the key has no resource
    // path.
    void Awake() override;

private:
    friend struct detail::LangComponentFields;

    std::shared_ptr<engine::SkeletonGraphic> m_UISkeleton;
    std::string m_LangKey;
};

} // namespace vela
