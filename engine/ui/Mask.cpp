/*
 * Makes sure on waking that the mask's object has a rectangle to clip to, and registers the
 * component with its one field, showMaskGraphic.
 */
#include "engine/ui/Mask.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/assets/ComponentRegistry.h"

namespace engine {

void Mask::Awake() {
    if (auto go = gameObject()) EnsureRectTransform(*go);
}

} // namespace engine

namespace engine {
namespace {

[[maybe_unused]] const bool kRegistered = (ComponentRegistry::Register<Mask>("Mask",
    FieldTable<Mask>().Field("showMaskGraphic", &Mask::showMaskGraphic, &Mask::SetShowMaskGraphic)), true);

} // namespace
} // namespace engine
