/*
 * Prepares the scene object to which EmptyBehaviour::Create then adds its component, setting the
 * local transform and the survival flag before handing it over.
 */
#include "framework/core/HostObject.h"

#include "engine/core/Transform.h"

namespace vela::detail {

std::shared_ptr<engine::GameObject> MakeHostObject(const std::string& name, bool dontDestroy) {
    auto go = engine::GameObject::Create(name);
    const auto& t = go->transform();
    t->SetLocalPosition(engine::Vector3::zero());
    t->SetLocalRotation(engine::Quaternion::identity());
    t->SetLocalScale(engine::Vector3::one());
    if (dontDestroy) go->SetSurvivesSceneChange(true);
    return go;
}

} // namespace vela::detail
