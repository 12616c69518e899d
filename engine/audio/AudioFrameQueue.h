#pragma once
// The hand-off of the mix from the main thread to an audio device's own
// thread: a bounded queue of interleaved float frames. The main thread pushes
// each frame's mix (the mixer's sink); the device's thread pops what it plays
// whenever it needs samples. Nothing else of the engine may be touched from
// that thread.
//
//   AudioFrameQueue queue(2, 48000 / 10);   // stereo, at most 100 ms queued
//   queue.Push(mix, frames);                // main thread, after the mix
//   queue.Pop(out, frames);                 // device thread
//
// Lifetime: the queue must outlive the device that pops from it (close the
// device first). Ordering: one mutex, held only for a copy, orders every call;
// frames come out in the order they went in. A push that finds the queue full
// keeps what is queued and drops the rest of its frames (the device is behind:
// playing on in order is better than a jump); a pop that finds too few frames
// plays silence for the rest.
#include <cstdint>
#include <mutex>
#include <vector>

namespace engine {

class AudioFrameQueue {
public:
    AudioFrameQueue(int channels, int64_t capacityFrames);
    AudioFrameQueue(const AudioFrameQueue&) = delete;
    AudioFrameQueue& operator=(const AudioFrameQueue&) = delete;

    // Queues up to `frames` frames; returns how many were taken.
    int64_t Push(const float* interleaved, int64_t frames);
    // Fills `frames` frames of `out`; returns how many came from the queue
    // (the rest is silence).
    int64_t Pop(float* out, int64_t frames);

    int channels() const { return m_channels; }
    int64_t capacityFrames() const { return m_capacity; }
    int64_t queuedFrames() const;
    // Frames a full queue refused, and pops that ran short, since the start.
    int64_t droppedFrames() const;
    int64_t shortPops() const;

private:
    const int m_channels;
    const int64_t m_capacity;
    mutable std::mutex m_mutex;
    std::vector<float> m_samples; // a ring of m_capacity frames
    int64_t m_head = 0;           // the first queued frame
    int64_t m_count = 0;
    int64_t m_dropped = 0;
    int64_t m_shortPops = 0;
};

} // namespace engine
