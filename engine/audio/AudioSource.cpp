/*
 * Keeps the play position as a fractional count of clip frames and resamples from there, with
 * linear interpolation, into the mix. The control methods set state and position, while MixInto,
 * called by the mixer, moves the position forward. Starting puts the source on the mixer's list
 * once; stopping leaves it there until the next mix removes it.
 */
#include "engine/audio/AudioSource.h"

#include "engine/assets/AudioClip.h"
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include "engine/assets/ComponentRegistry.h"

namespace engine {

namespace {

// Steps of a clip frequency over the output frequency add up to whole frames
// in exact arithmetic; rounding them there keeps a clip's end on its last frame.
double SnapToWholeFrame(double position) {
    // For example, 99.9999999 becomes 100, while 100.25 is kept.
    const double whole = std::round(position);
    return std::abs(position - whole) < 1e-6 ? whole : position;
}

} // namespace

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    // Setting the same clip again does not interrupt playback.
    if (clip == m_clip) return;
    Stop();
    m_clip = std::move(clip);
}

void AudioSource::SetVolume(float volume) { m_volume = std::clamp(volume, 0.0f, 1.0f); }

void AudioSource::StartPlaying() {
    m_state = State::Playing;
    // A source paused and resumed between two mixes is still listed; a second entry would mix it
    // twice per block and play it at double speed.
    if (!m_inMixer) AudioMixer::Instance().Add(std::static_pointer_cast<AudioSource>(shared_from_this()));
}

void AudioSource::Play() {
    if (!m_clip || !isActiveAndEnabled()) return;
    m_position = 0;
    if (m_clip->samples() == 0) {
        m_state = State::Stopped; // nothing to play: it has already ended
        return;
    }
    StartPlaying();
}

void AudioSource::Pause() {
    if (isPlaying()) m_state = State::Paused;
}

void AudioSource::UnPause() {
    if (m_state == State::Paused) StartPlaying();
}

void AudioSource::Stop() {
    m_state = State::Stopped;
    m_position = 0;
}

double AudioSource::time() const {
    if (!m_clip || m_clip->samples() == 0) return 0;
    const auto length = static_cast<double>(m_clip->samples());
    // MixInto wraps only when it needs more samples, so a looping position can rest at the length;
    // fmod reports that as 0.
    const double frames = m_loop ? std::fmod(m_position, length) : std::min(m_position, length);
    return frames / m_clip->frequency();
}

void AudioSource::MixInto(float* out, int64_t frames, int outFrequency) {
    if (m_state != State::Playing || !m_clip) return;
    const AudioClip& clip = *m_clip;
    const int64_t length = clip.samples();
    // Clip frames per output frame: a 24000 Hz clip mixed at 48000 Hz steps by 0.5.
    const double step = static_cast<double>(clip.frequency()) / outFrequency;
    const float gain = m_mute ? 0.0f : m_volume;
    const int left = 0, right = clip.channels() > 1 ? 1 : 0;
    int64_t done = 0;
    while (done < frames && length > 0) {
        if (m_position >= static_cast<double>(length)) {
            if (!m_loop) break;
            m_position = SnapToWholeFrame(std::fmod(m_position, static_cast<double>(length)));
        }
        // Output frames until the clip's end, whose samples are mixed in one run.
        const double untilEnd = (static_cast<double>(length) - m_position) / step;
        // Rounded up so the clip's last fraction is still mixed: 10 clip frames left at step 0.9
        // need 11.1, so 12 output frames. The 1e-9 keeps rounding error from adding a frame, and
        // the minimum of 1 keeps the loop moving.
        const int64_t run = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(untilEnd - 1e-9)), 1, frames - done);
        float* o = out + done * 2;
        for (int64_t k = 0; k < run; ++k) {
            const double p = m_position + static_cast<double>(k) * step;
            const int64_t i = std::min(static_cast<int64_t>(p), length - 1);
            const auto frac = static_cast<float>(p - static_cast<double>(i));
            // Past the last frame, a looping clip blends into its first frame and any other clip
            // holds its last value.
            const int64_t next = i + 1 < length ? i + 1 : (m_loop ? 0 : i);
            const float l0 = clip.Sample(i, left), r0 = clip.Sample(i, right);
            o[2 * k] += gain * (l0 + (clip.Sample(next, left) - l0) * frac);
            o[2 * k + 1] += gain * (r0 + (clip.Sample(next, right) - r0) * frac);
        }
        m_position = SnapToWholeFrame(m_position + static_cast<double>(run) * step);
        done += run;
    }
    // Checked after the loop too, so a clip that ends exactly with this block stops now and not at
    // the next mix.
    if (!m_loop && m_position >= static_cast<double>(length)) {
        m_position = static_cast<double>(length);
        m_state = State::Stopped; // ended: isPlaying false, time() at the length
    }
}

void AudioSource::OnEnable() {
    if (m_playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

} // namespace engine

namespace engine {
namespace {

[[maybe_unused]] const bool kRegistered = (ComponentRegistry::Register<AudioSource>("AudioSource",
    FieldTable<AudioSource>()
        .Field("clip", &AudioSource::clip, &AudioSource::SetClip)
        .Field("loop", &AudioSource::loop, &AudioSource::SetLoop)
        .Field("volume", &AudioSource::volume, &AudioSource::SetVolume)
        .Field("mute", &AudioSource::mute, &AudioSource::SetMute)
        .Field("playOnAwake", &AudioSource::playOnAwake, &AudioSource::SetPlayOnAwake)), true);

} // namespace
} // namespace engine
