#pragma once
// AudioManager: one looping music track on the channel "BGM" and any number
// of one-shot sound effects on channels under "SFXRoot", made on demand and
// reused once their sound has ended. Offered to the game; OnInit first.
//
//   auto& audio = vela::AudioManager::GetInstance();
//   audio.OnInit();
//   audio.PlayBGM("Audio/Theme.ogg", 0.6f);
//   audio.PlaySFX("Audio/Click.ogg", 1.0f, 3); // at most 3 starts of it per frame
#include "framework/audio/AudioChannel.h"
#include "framework/audio/AudioManagerUpdater.h"
#include "framework/core/Singleton.h"

#include "engine/core/GameObject.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vela {

class AudioManager : public Singleton<AudioManager> {
public:
    // Makes the frame hook, the music channel and "SFXRoot"; once, before
    // anything else (the others throw engine::InvalidOperationException
    // before it). A second call changes nothing.
    void OnInit();

    void PlayBGM(const std::string& path, float volume);
    void PauseBGM();
    // Goes on from where PauseBGM held the music.
    void ResumeBGM();
    // The music channel is then free (labelled "Free") until the next PlayBGM.
    void StopBGM();
    void SetBGMVolume(float volume);

    // Plays `path` once on a free channel, or on a new one at `volume` (a
    // reused channel keeps its volume). With `maxNum` > 0, starts of one path
    // beyond `maxNum` in one frame are dropped.
    void PlaySFX(const std::string& path, float volume, int32_t maxNum);
    // Clears every busy sound-effect channel labelled `path`.
    void StopSFX(const std::string& path);
    // Every existing sound-effect channel's volume: 0 mutes, 1 is full volume.
    void SetSFXVolume(int32_t volume);

    // Inspection.
    const std::vector<AudioChannel>& SFXChannels() const { return SFXChannelList; }
    const AudioChannel& BGMChannel() const;

private:
    friend class Singleton<AudioManager>;
    AudioManager() = default;

    void Initialised() const;
    void OnUpdate();

    std::shared_ptr<AudioManagerUpdater> behavior;
    std::vector<AudioChannel> SFXChannelList;
    std::optional<AudioChannel> bgmAudioSource;
    std::shared_ptr<engine::GameObject> SFXRoot;
    std::optional<std::unordered_map<std::string, int32_t>> curSFXNumDict;
};

} // namespace vela
