#pragma once
// Plays an audio clip. The headless engine plays no samples: a source keeps
// the play position on the unscaled frame clock, so it is playing from Play
// until the clip's length has passed (for ever when looping), or until it is
// paused or stopped.
//   Play     starts the clip from its beginning
//   Pause    holds the position; isPlaying reads false
//   UnPause  goes on from the held position
//   Stop     back to the beginning, not playing
// Disabling the source stops it; enabling it plays the clip when playOnAwake
// is set. Setting another clip stops the source.
#include "engine/core/Behaviour.h"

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
    bool isPlaying() const;
    bool isPaused() const { return m_state == State::Paused; }
    // Seconds into the clip (within the clip's length when looping).
    double time() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    enum class State { Stopped, Playing, Paused };
    double ClipLength() const;
    // Seconds played since the last Play, counting only time while playing.
    double Elapsed() const;

    std::shared_ptr<AudioClip> m_clip;
    bool m_loop = false;
    float m_volume = 1;
    bool m_mute = false;
    bool m_playOnAwake = true;
    State m_state = State::Stopped;
    double m_startedAt = 0;  // clock time the current run began, minus time played before a pause
    double m_heldAt = 0;     // elapsed time when paused
};

} // namespace engine
