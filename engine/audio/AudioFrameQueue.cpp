/*
 * Copies interleaved float frames through a fixed ring shared by two threads. Push writes at a
 * tail derived from m_head and m_count, and Pop reads from m_head. Positions are counted in frames
 * and multiplied by m_channels only to index samples. The head and the counters are touched only
 * under m_mutex.
 */
#include "engine/audio/AudioFrameQueue.h"

#include <algorithm>

namespace engine {

AudioFrameQueue::AudioFrameQueue(int channels, int64_t capacityFrames)
    : m_channels(std::max(1, channels)), m_capacity(std::max<int64_t>(1, capacityFrames)),
      m_samples(static_cast<size_t>(m_capacity * m_channels)) {}

int64_t AudioFrameQueue::Push(const float* in, int64_t frames) {
    if (frames <= 0) return 0;
    std::lock_guard lock(m_mutex);
    const int64_t taken = std::min(frames, m_capacity - m_count);
    m_dropped += frames - taken;
    int64_t tail = (m_head + m_count) % m_capacity;
    for (int64_t done = 0; done < taken;) {
        // A run stops at the ring's end, so the loop copies at most twice: with capacity 10, tail
        // 8 and 5 frames taken, 2 go to position 8 and 3 to position 0.
        const int64_t run = std::min(taken - done, m_capacity - tail);
        std::copy_n(in + done * m_channels, run * m_channels, m_samples.begin() + tail * m_channels);
        done += run;
        tail = (tail + run) % m_capacity;
    }
    m_count += taken;
    return taken;
}

int64_t AudioFrameQueue::Pop(float* out, int64_t frames) {
    if (frames <= 0) return 0;
    std::lock_guard lock(m_mutex);
    const int64_t given = std::min(frames, m_count);
    for (int64_t done = 0; done < given;) {
        const int64_t run = std::min(given - done, m_capacity - m_head);
        std::copy_n(m_samples.begin() + m_head * m_channels, run * m_channels, out + done * m_channels);
        done += run;
        m_head = (m_head + run) % m_capacity;
    }
    m_count -= given;
    if (given < frames) {
        // Counts once per short call, however many frames are missing.
        ++m_shortPops;
        std::fill(out + given * m_channels, out + frames * m_channels, 0.0f);
    }
    return given;
}

int64_t AudioFrameQueue::queuedFrames() const {
    std::lock_guard lock(m_mutex);
    return m_count;
}

int64_t AudioFrameQueue::droppedFrames() const {
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

int64_t AudioFrameQueue::shortPops() const {
    std::lock_guard lock(m_mutex);
    return m_shortPops;
}

} // namespace engine
