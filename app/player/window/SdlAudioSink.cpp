#include "app/player/window/SdlAudioSink.h"

#include "engine/audio/AudioMixer.h"

#include <SDL2/SDL.h>

namespace vela::player {

namespace {
// A tenth of a second queued at most: enough to ride out a long frame, short
// enough that a click is heard with its press.
constexpr int64_t kQueueFrames = engine::AudioMixer::kFrequency / 10;
constexpr int kDeviceBufferFrames = 1024;
} // namespace

SdlAudioSink::SdlAudioSink() : m_queue(engine::AudioMixer::kChannels, kQueueFrames) {}

std::shared_ptr<SdlAudioSink> SdlAudioSink::Open(std::string* reason) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (reason) *reason = SDL_GetError();
        return nullptr;
    }
    std::shared_ptr<SdlAudioSink> sink(new SdlAudioSink());
    SDL_AudioSpec want{};
    want.freq = engine::AudioMixer::kFrequency;
    want.format = AUDIO_F32SYS;
    want.channels = engine::AudioMixer::kChannels;
    want.samples = kDeviceBufferFrames;
    want.callback = &SdlAudioSink::Pull;
    want.userdata = sink.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts the mix to whatever the device takes.
    sink->m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (sink->m_device == 0) {
        if (reason) *reason = SDL_GetError();
        return nullptr;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    sink->m_driver = driver ? driver : "?";
    return sink;
}

SdlAudioSink::~SdlAudioSink() {
    // Closing waits for the audio thread, so it never pulls from a queue that is gone.
    if (m_device != 0) SDL_CloseAudioDevice(m_device);
    // SDL's audio stays up until the process ends, as its video does (PlayerWindow.cpp).
}

void SdlAudioSink::Write(const float* interleaved, int64_t frames) {
    m_queue.Push(interleaved, frames);
    if (!m_started) {
        m_started = true;
        SDL_PauseAudioDevice(m_device, 0);
    }
}

void SdlAudioSink::Pull(void* self, Uint8* stream, int bytes) {
    auto* sink = static_cast<SdlAudioSink*>(self);
    const int64_t frames = bytes / static_cast<int64_t>(sizeof(float) * engine::AudioMixer::kChannels);
    sink->m_queue.Pop(reinterpret_cast<float*>(stream), frames);
}

} // namespace vela::player
