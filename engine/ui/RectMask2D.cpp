/*
 * Makes sure on waking that the object has a rectangle to clip to, and registers the component
 * without fields of its own.
 */
#include "engine/ui/RectMask2D.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/assets/ComponentRegistry.h"

namespace engine {

void RectMask2D::Awake() {
    if (auto go = gameObject()) EnsureRectTransform(*go);
}

} // namespace engine

namespace engine {
namespace {

[[maybe_unused]] const bool kRegistered = (ComponentRegistry::Register<RectMask2D>("RectMask2D"), true);

} // namespace
} // namespace engine
