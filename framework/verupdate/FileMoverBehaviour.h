#pragma once
// The host component of every file transfer's frame tasks, on the scene object
// "FileMoverBehaviour" that survives scene changes.
#include "framework/core/EmptyBehaviour.h"

namespace vela {

class FileMoverBehaviour : public EmptyBehaviour {};

} // namespace vela
