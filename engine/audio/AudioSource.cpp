#include "engine/audio/AudioSource.h"

#include "engine/assets/AudioClip.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
double Now() { return Time::unscaledTime(); }
} // namespace

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    if (clip == m_clip) return;
    Stop();
    m_clip = std::move(clip);
}

void AudioSource::SetVolume(float volume) { m_volume = std::clamp(volume, 0.0f, 1.0f); }

double AudioSource::ClipLength() const { return m_clip ? m_clip->length() : 0.0; }

double AudioSource::Elapsed() const {
    switch (m_state) {
    case State::Stopped: return 0;
    case State::Paused: return m_heldAt;
    case State::Playing: return Now() - m_startedAt;
    }
    return 0;
}

void AudioSource::Play() {
    if (!m_clip || !isActiveAndEnabled()) return;
    m_state = State::Playing;
    m_startedAt = Now();
}

void AudioSource::Pause() {
    if (!isPlaying()) return;
    m_heldAt = Elapsed();
    m_state = State::Paused;
}

void AudioSource::UnPause() {
    if (m_state != State::Paused) return;
    m_state = State::Playing;
    m_startedAt = Now() - m_heldAt;
}

void AudioSource::Stop() {
    m_state = State::Stopped;
    m_heldAt = 0;
}

bool AudioSource::isPlaying() const {
    if (m_state != State::Playing || !m_clip) return false;
    return m_loop ? ClipLength() > 0 : Elapsed() < ClipLength();
}

double AudioSource::time() const {
    const double length = ClipLength();
    double t = Elapsed();
    if (length <= 0) return 0;
    if (m_loop) return std::fmod(t, length);
    return std::min(t, length);
}

void AudioSource::OnEnable() {
    if (m_playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

} // namespace engine
