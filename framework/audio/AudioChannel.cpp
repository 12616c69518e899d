#include "framework/audio/AudioChannel.h"

#include "framework/assets/AssetManager.h"

#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"

namespace vela {

namespace {
constexpr const char* kFreeLabel = "Free";
}

AudioChannel::AudioChannel(std::shared_ptr<engine::AudioSource> audioSource) : audioSource(std::move(audioSource)) {}

void AudioChannel::Play(const std::string& path, bool loop) {
    Clear();
    audioSource->gameObject()->SetName(path);
    try {
        audioClip = AssetManager::LoadAudioClip(path);
        // A damaged clip has been reported as an error where it was read.
        if (!audioClip) engine::Debug::LogWarning("AudioChannel: no sound \"" + path + "\"; nothing plays");
    } catch (const engine::Exception& e) {
        audioClip = nullptr;
        engine::Debug::LogError("AudioChannel: cannot load the sound \"" + path + "\": " + e.what() + "; nothing plays");
    }
    audioSource->SetClip(audioClip);
    audioSource->SetLoop(loop);
    audioSource->Play();
}

void AudioChannel::Clear() {
    audioSource->gameObject()->SetName(kFreeLabel);
    audioSource->Stop();
    audioSource->SetClip(nullptr);
}

void AudioChannel::Pause() { audioSource->Pause(); }

// The engine's Play starts from the beginning; a player who resumes expects
// the sound to go on from the pause.
void AudioChannel::Resume() {
    if (audioSource->isPaused()) audioSource->UnPause();
    else if (!audioSource->isPlaying()) audioSource->Play();
}

void AudioChannel::SetVolume(float volume) { audioSource->SetVolume(volume); }

void AudioChannel::Update() {
    if (audioSource->clip() && !audioSource->isPlaying()) Clear();
}

} // namespace vela
