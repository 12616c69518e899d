#pragma once
// The engine's mixer: once per frame, from a FramePhase::Audio hook right
// after time advances, it mixes the unscaled frame time's worth of every
// playing AudioSource (volume, mute and loop applied, samples added) at
// 48 kHz stereo, and hands the mix to the sink. With no sink (the headless
// default) the sources still move on, so their playing state follows the
// clock and the clips' samples. The hook is added when a source starts
// playing or a sink is set (again after Engine::Reset removed it).
#include "engine/audio/AudioSink.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class AudioSource;

class AudioMixer {
public:
    static constexpr int kFrequency = 48000;
    static constexpr int kChannels = 2;

    static AudioMixer& Instance();

    // Null: the mix is dropped.
    void SetSink(std::shared_ptr<AudioSink> sink);
    const std::shared_ptr<AudioSink>& sink() const { return m_sink; }

    // The frame hook's step: mixes `seconds` more and writes it to the sink.
    // Frames are counted from the total time, so frame times that are not
    // whole frames lose nothing.
    void Advance(double seconds);
    // Mixes the next `frames` frames of every playing source into `out`
    // (interleaved stereo, overwritten) and moves the sources on.
    void Mix(float* out, int64_t frames);
    // Sources playing now.
    int playingCount() const;

private:
    friend class AudioSource;
    // Puts a source that starts playing on the list; it leaves the list once
    // it is no longer playing or no longer exists.
    void Add(const std::shared_ptr<AudioSource>& source);
    void EnsureFrameHook();

    std::vector<std::weak_ptr<AudioSource>> m_sources;
    std::shared_ptr<AudioSink> m_sink;
    std::vector<float> m_buffer;
    double m_seconds = 0;
    int64_t m_framesMixed = 0;
    int m_hookId = 0;
};

} // namespace engine
