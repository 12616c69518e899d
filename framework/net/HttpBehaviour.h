#pragma once
// The host component of the HTTP client's request frame tasks, on the scene
// object "HttpBehaviour" that survives scene changes.
#include "framework/core/EmptyBehaviour.h"

namespace vela {

class HttpBehaviour : public EmptyBehaviour {};

} // namespace vela
