/*
 * Lists the camera's orthographic mode, size, depth and background colour by name in a field
 * table, pairing each getter with its setter, and registers it during static initialization.
 */
#include "engine/ui/Camera.h"

#include "engine/assets/ComponentRegistry.h"

namespace engine {
namespace {

[[maybe_unused]] const bool kRegistered = (ComponentRegistry::Register<Camera>("Camera",
    FieldTable<Camera>()
        .Field("orthographic", &Camera::orthographic, &Camera::SetOrthographic)
        .Field("orthographicSize", &Camera::orthographicSize, &Camera::SetOrthographicSize)
        .Field("depth", &Camera::depth, &Camera::SetDepth)
        .Field("backgroundColor", &Camera::backgroundColor, &Camera::SetBackgroundColor)), true);

} // namespace
} // namespace engine
