#pragma once
// The player's frame statistics: the main thread's time of every frame (the
// engine's own frame clock, Engine::frameMilliseconds) with the update phase
// it ran in, summed up at the exit as frame count, p50, p99 and max, for the
// whole run and for the resource update's download and copy phases.
//
//   FrameStats stats;             // before Engine::Run
//   engine::Engine::Instance().Run(limits);
//   stats.Print(stdout);          // "frames: ..." lines
//   stats.WriteCsv("frames.csv"); // "frame,ms,phase" per frame
#include "engine/core/FrameHook.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vela::player {

class FrameStats {
public:
    struct Summary {
        size_t frames = 0;
        double p50 = 0, p99 = 0, max = 0; // milliseconds
    };
    enum class Phase : uint8_t { Other, Download, Copy };

    // Starts recording the phase of each frame (a frame hook).
    FrameStats();
    ~FrameStats();
    FrameStats(const FrameStats&) = delete;
    FrameStats& operator=(const FrameStats&) = delete;

    // Over the frames of the last Run; all of them, or those of one phase.
    Summary Summarize() const;
    Summary Summarize(Phase phase) const;
    void Print(std::FILE* out) const;
    // Throws engine::IOError when the file cannot be written.
    void WriteCsv(const std::string& path) const;

    // Nearest-rank percentiles of `ms` (any order).
    static Summary Of(std::vector<float> ms);

private:
    engine::FrameHook m_Hook;
    std::vector<Phase> m_Phases;
};

} // namespace vela::player
