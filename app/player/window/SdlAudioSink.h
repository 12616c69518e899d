#pragma once
// The mixer's sink for a desktop's sound: the mix of each frame goes into an
// engine::AudioFrameQueue, from which SDL's audio thread takes what the device
// plays (48 kHz stereo floats; SDL converts to what the device wants). That
// queue is the only thing the audio thread touches.
//
//   auto sink = SdlAudioSink::Open(&reason);   // null: no device, reason says why
//   engine::AudioMixer::Instance().SetSink(sink);
#include "engine/audio/AudioFrameQueue.h"
#include "engine/audio/AudioSink.h"

#include <SDL2/SDL_audio.h>

#include <cstdint>
#include <memory>
#include <string>

namespace vela::player {

class SdlAudioSink final : public engine::AudioSink {
public:
    // Starts SDL's audio and opens the default output device; null when
    // there is none (`reason` then says why).
    static std::shared_ptr<SdlAudioSink> Open(std::string* reason);
    ~SdlAudioSink() override;
    SdlAudioSink(const SdlAudioSink&) = delete;
    SdlAudioSink& operator=(const SdlAudioSink&) = delete;

    // Queues the mix; the device starts playing with the first frames.
    void Write(const float* interleaved, int64_t frames) override;
    // The device's name as SDL's driver gives it.
    const std::string& driver() const { return m_driver; }
    const engine::AudioFrameQueue& queue() const { return m_queue; }

private:
    SdlAudioSink();
    static void Pull(void* self, Uint8* stream, int bytes);

    engine::AudioFrameQueue m_queue;
    SDL_AudioDeviceID m_device = 0;
    std::string m_driver;
    bool m_started = false;
};

} // namespace vela::player
