/*
 * Points the skeleton graphic at the data found for its key, then rebuilds its animation state.
 */
#include "framework/lang/LangUISkeleton.h"

#include "framework/assets/Assets.h"
#include "framework/lang/LangManager.h"
#include "framework/lang/LangComponentHelpers.h"

namespace vela {

void LangUISkeleton::Awake() {
    m_UISkeleton = GetComponent<engine::SkeletonGraphic>();
    if (!m_UISkeleton) detail::ThrowMissingComponent("LangUISkeleton", gameObject()->name(), "SkeletonGraphic");
    // Has to precede Initialize, which would otherwise rebuild from the old data.
    Assets::SetUISkeleton(m_UISkeleton, LangManager::GetResPath(m_LangKey));
    // Replaces a state built from the previous data.
    m_UISkeleton->Initialize(true, false);
}

} // namespace vela
