#pragma once
// Where the mixer's output goes: interleaved stereo float frames at the
// mixer's frequency, handed over on the main thread once per frame.
#include <cstdint>

namespace engine {

class AudioSink {
public:
    virtual ~AudioSink() = default;
    virtual void Write(const float* interleaved, int64_t frames) = 0;
};

} // namespace engine
