#pragma once
// Plays an audio clip through the engine's mixer (AudioMixer), which moves
// the play position on once per frame by the unscaled frame time, so a game
// paused by timeScale 0 still hears its music.
//   Play     starts the clip from its beginning
//   Pause    holds the position; isPlaying reads false
//   UnPause  goes on from the held position
//   Stop     back to the beginning, not playing
// A clip that is not looping ends when its last sample has been mixed:
// isPlaying reads false from then on and time() stays at the clip's length.
// Disabling the source stops it; enabling it plays the clip when playOnAwake
// is set. Setting another clip stops the source.
#include "engine/core/Behaviour.h"

#include <cstdint>
#include <memory>

namespace engine {

class AudioClip;

class AudioSource : public Behaviour {
public:
    const std::shared_ptr<AudioClip>& clip() const { return m_clip; }
    void SetClip(std::shared_ptr<AudioClip> clip);
    bool loop() const { return m_loop; }
    void SetLoop(bool loop) { m_loop = loop; }
    float volume() const { return m_volume; }
    // Clamped to 0..1.
    void SetVolume(float volume);
    bool mute() const { return m_mute; }
    void SetMute(bool mute) { m_mute = mute; }
    bool playOnAwake() const { return m_playOnAwake; }
    void SetPlayOnAwake(bool v) { m_playOnAwake = v; }

    void Play();
    void Pause();
    void UnPause();
    void Stop();
    bool isPlaying() const { return m_state == State::Playing; }
    bool isPaused() const { return m_state == State::Paused; }
    // Seconds into the clip (within the clip's length when looping).
    double time() const;

    // Adds the next `frames` output frames of this source, at `outFrequency`
    // Hz, into `out` (interleaved stereo) and moves the position on. A mono
    // clip goes to both sides; a clip of more channels gives its first two.
    void MixInto(float* out, int64_t frames, int outFrequency);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AudioMixer;
    enum class State { Stopped, Playing, Paused };
    void StartPlaying(); // plays from the current position, in the mixer

    std::shared_ptr<AudioClip> m_clip;
    bool m_loop = false;
    float m_volume = 1;
    bool m_mute = false;
    bool m_playOnAwake = true;
    State m_state = State::Stopped;
    double m_position = 0;   // clip frames from the clip's start
    bool m_inMixer = false;  // on the mixer's list; kept by AudioMixer
};

} // namespace engine
