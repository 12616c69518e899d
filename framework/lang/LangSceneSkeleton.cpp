#include "framework/lang/LangSceneSkeleton.h"

#include "framework/assets/Assets.h"
#include "framework/lang/LangManager.h"
#include "framework/lang/LangComponentHelpers.h"

namespace vela {

void LangSceneSkeleton::Awake() {
    m_SceneSkeleton = GetComponent<engine::SkeletonAnimation>();
    if (!m_SceneSkeleton) detail::ThrowMissingComponent("LangSceneSkeleton", gameObject()->name(), "SkeletonAnimation");
    Assets::SetSceneSkeleton(m_SceneSkeleton, LangManager::GetResPath(m_LangKey));
    // Replaces a state built from the previous data, reporting problems.
    m_SceneSkeleton->Initialize(true, false);
}

} // namespace vela
