#pragma once
// The audio manager's frame hook, on the scene object "AudioManagerUpdater"
// that survives scene changes and holds the music and sound-effect channels.
#include "framework/core/UpdateBehaviour.h"

namespace vela {

class AudioManagerUpdater : public UpdateBehaviour {};

} // namespace vela
