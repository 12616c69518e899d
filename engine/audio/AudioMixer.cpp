/*
 * Turns elapsed time into a whole number of stereo frames and adds up the playing sources for
 * them. A source enters m_sources through Add, and Mix drops it once it has stopped, paused or
 * expired. The frame hook calls Advance, which runs Mix in chunks and passes each chunk to the
 * sink.
 */
#include "engine/audio/AudioMixer.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr int64_t kChunkFrames = 1024; // the mix buffer's size, whatever the frame time
}

AudioMixer& AudioMixer::Instance() {
    static AudioMixer* mixer = new AudioMixer(); // never destroyed, like the engine
    return *mixer;
}

void AudioMixer::SetSink(std::shared_ptr<AudioSink> sink) {
    m_sink = std::move(sink);
    if (m_sink) EnsureFrameHook();
}

void AudioMixer::Add(const std::shared_ptr<AudioSource>& source) {
    source->m_inMixer = true;
    m_sources.push_back(source);
    EnsureFrameHook();
}

void AudioMixer::EnsureFrameHook() {
    auto& engine = Engine::Instance();
    if (m_hookId != 0 && engine.HasFrameHook(m_hookId)) return;
    m_hookId = engine.AddFrameHook(FramePhase::Audio, [this] { Advance(Time::unscaledDeltaTime()); });
}

int AudioMixer::playingCount() const {
    return static_cast<int>(std::count_if(m_sources.begin(), m_sources.end(), [](const auto& weak) {
        auto s = weak.lock();
        return s && s->isPlaying();
    }));
}

void AudioMixer::Mix(float* out, int64_t frames) {
    std::fill(out, out + frames * kChannels, 0.0f);
    size_t kept = 0;
    for (size_t i = 0; i < m_sources.size(); ++i) {
        auto source = m_sources[i].lock();
        if (!source) continue;
        source->MixInto(out, frames, kFrequency);
        if (source->m_state == AudioSource::State::Stopped || source->m_state == AudioSource::State::Paused) {
            // Clearing the flag lets StartPlaying add the source again; left set, it would keep a
            // resumed source silent.
            source->m_inMixer = false;
            continue;
        }
        if (kept != i) m_sources[kept] = std::move(m_sources[i]);
        ++kept;
    }
    m_sources.resize(kept);
}

void AudioMixer::Advance(double seconds) {
    if (!(seconds > 0)) return;
    m_seconds += seconds;
    // Rounding the running total keeps errors from building up: three steps of 0.00001 s, 0.48
    // frames each, give targets 0, 1 and 1.
    const auto target = static_cast<int64_t>(std::llround(m_seconds * kFrequency));
    if (m_sources.empty() && !m_sink) { // silence that nobody hears
        // Counts the skipped frames as mixed; otherwise the next source to start would be run
        // through the whole silent stretch at once.
        m_framesMixed = std::max(m_framesMixed, target);
        return;
    }
    m_buffer.resize(static_cast<size_t>(kChunkFrames * kChannels));
    while (m_framesMixed < target) {
        const int64_t frames = std::min(kChunkFrames, target - m_framesMixed);
        Mix(m_buffer.data(), frames);
        if (m_sink) m_sink->Write(m_buffer.data(), frames);
        m_framesMixed += frames;
    }
}

} // namespace engine
