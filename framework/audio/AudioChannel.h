#pragma once
// One sound's channel: a thin wrapper around an engine audio source on its
// own scene object. The object's name is the channel's label, the path of the
// sound it plays or "Free"; the channel is free while its source has no clip.
#include "engine/assets/AudioClip.h"
#include "engine/audio/AudioSource.h"

#include <memory>
#include <string>

namespace vela {

class AudioChannel {
public:
    explicit AudioChannel(std::shared_ptr<engine::AudioSource> audioSource);

    // Clears the channel, labels it `path`, loads the clip of `path` through
    // the asset manager and plays it. A path with no loadable clip logs one
    // error and leaves the channel free.
    void Play(const std::string& path, bool loop);
    // Labels the channel "Free", stops the source and takes its clip away.
    void Clear();
    void Stop() { Clear(); }
    void Pause();
    // Continues a paused sound from where it was held; a sound that is
    // assigned but not paused starts again.
    void Resume();
    void SetVolume(float volume);
    // Frees the channel once its sound has ended (or was paused).
    void Update();

    bool isFree() const { return audioSource->clip() == nullptr; }
    const std::string& path() const { return audioSource->gameObject()->name(); }
    // The clip the channel loaded last.
    const std::shared_ptr<engine::AudioClip>& AudioClip() const { return audioClip; }

    std::shared_ptr<engine::AudioSource> audioSource;

private:
    std::shared_ptr<engine::AudioClip> audioClip;
};

} // namespace vela
