#pragma once
// The scene object behind a frame-hook component: a new root named `name` at
// the origin with identity rotation and unit scale, kept across scene changes
// when `dontDestroy` is set.
#include "engine/core/GameObject.h"

#include <memory>
#include <string>

namespace vela::detail {

std::shared_ptr<engine::GameObject> MakeHostObject(const std::string& name, bool dontDestroy);

} // namespace vela::detail
