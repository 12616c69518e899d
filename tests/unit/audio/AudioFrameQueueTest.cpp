// The hand-off of the mix to an audio device's thread: order across the
// ring's wrap, what a full queue refuses, silence when it runs short, and a
// real second thread popping while the main thread pushes.
#include "engine/audio/AudioFrameQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using engine::AudioFrameQueue;

// Stereo frames whose left and right samples are n and -n.
std::vector<float> Frames(int from, int count) {
    std::vector<float> v;
    for (int i = 0; i < count; ++i) {
        v.push_back(static_cast<float>(from + i));
        v.push_back(-static_cast<float>(from + i));
    }
    return v;
}

TEST(AudioFrameQueueTest, StepsKeepOrderDropWhenFullAndFillSilence) {
    struct Step {
        bool push;
        int count;          // frames pushed or asked for
        int64_t expected;   // frames taken or given
        std::vector<float> out; // what a pop returns
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int64_t dropped, shortPops;
    };
    // Capacity 4 frames; pushed frames are numbered on from 1.
    const std::vector<Case> cases = {
        {"wraps around the ring in order",
         {{true, 3, 3, {}}, {false, 2, 2, Frames(1, 2)}, {true, 3, 3, {}}, {false, 4, 4, Frames(3, 4)}}, 0, 0},
        {"a full queue keeps the oldest and refuses the rest",
         {{true, 6, 4, {}}, {false, 4, 4, Frames(1, 4)}, {true, 1, 1, {}}, {false, 1, 1, Frames(7, 1)}}, 2, 0},
        {"a short pop ends in silence",
         {{true, 1, 1, {}}, {false, 3, 1, {1, -1, 0, 0, 0, 0}}, {false, 1, 0, {0, 0}}}, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AudioFrameQueue queue(2, 4);
        int next = 1;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const auto& s = c.steps[i];
            if (s.push) {
                auto in = Frames(next, s.count);
                next += s.count;
                EXPECT_EQ(queue.Push(in.data(), s.count), s.expected);
            } else {
                std::vector<float> out(static_cast<size_t>(s.count) * 2, 99.0f);
                EXPECT_EQ(queue.Pop(out.data(), s.count), s.expected);
                EXPECT_EQ(out, s.out);
            }
        }
        EXPECT_EQ(queue.droppedFrames(), c.dropped);
        EXPECT_EQ(queue.shortPops(), c.shortPops);
    }
}

// The device's thread pops in its own chunks while the main thread pushes in
// the mixer's: every frame arrives once, in order, whatever the interleaving.
TEST(AudioFrameQueueTest, AnotherThreadReceivesEveryFrameInOrder) {
    constexpr int kTotal = 48000, kPushChunk = 800, kPopChunk = 256;
    AudioFrameQueue queue(2, 2048);
    std::vector<float> received;
    std::thread device([&] {
        std::vector<float> out(kPopChunk * 2);
        while (received.size() < size_t(kTotal) * 2) {
            const int64_t got = queue.Pop(out.data(), kPopChunk);
            received.insert(received.end(), out.begin(), out.begin() + got * 2);
            if (got == 0) std::this_thread::yield();
        }
    });
    for (int from = 1; from <= kTotal; from += kPushChunk) {
        auto chunk = Frames(from, kPushChunk);
        for (int64_t done = 0; done < kPushChunk;) {
            done += queue.Push(chunk.data() + done * 2, kPushChunk - done);
            if (done < kPushChunk) std::this_thread::yield();
        }
    }
    device.join();
    EXPECT_EQ(received, Frames(1, kTotal));
}

} // namespace
