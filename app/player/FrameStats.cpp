/*
 * Records which resource-update phase each frame belonged to and summarises the engine's frame
 * times, overall and per phase, as printed lines or CSV. A Layout hook appends one phase per
 * frame, and entry i is matched with entry i of the engine's frameMilliseconds(), so both lists
 * have to start at the same frame. The summaries all go through Of.
 */
#include "app/player/FrameStats.h"

#include "engine/core/Engine.h"
#include "engine/core/File.h"
#include "framework/verupdate/VerUpdate.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace vela::player {

namespace {

const char* PhaseName(FrameStats::Phase phase) {
    switch (phase) {
    case FrameStats::Phase::Download: return "download";
    case FrameStats::Phase::Copy: return "copy";
    case FrameStats::Phase::Other: break;
    }
    return "";
}

std::string SummaryText(const FrameStats::Summary& s) {
    return fmt::format("{} frames, p50 {:.3f} ms, p99 {:.3f} ms, max {:.3f} ms", s.frames, s.p50, s.p99, s.max);
}

} // namespace

FrameStats::FrameStats() {
    // The Layout phase ends every frame: the phase seen there is the frame's.
    m_Hook = engine::FrameHook(engine::FramePhase::Layout, [this] {
        auto phase = VerUpdate::GetInstance().resUpdateTransferPhase();
        m_Phases.push_back(!phase                                     ? Phase::Other
                           : *phase == VerUpdatePhase::DownloadFileList ? Phase::Download
                           : *phase == VerUpdatePhase::CopyFileList     ? Phase::Copy
                                                                        : Phase::Other);
    });
}

FrameStats::~FrameStats() = default;

// Takes the times by value because it sorts them; the engine's list keeps its frame order. No
// samples give the default Summary with zero frames.
FrameStats::Summary FrameStats::Of(std::vector<float> ms) {
    Summary s;
    s.frames = ms.size();
    if (ms.empty()) return s;
    std::sort(ms.begin(), ms.end());
    // Nearest-rank percentile: with 10 samples p50 is index ceil(5) - 1 = 4 and p99 is index
    // ceil(9.9) - 1 = 9. The empty case has to return earlier, since the index would wrap below
    // zero.
    auto rank = [&](double p) { return ms[static_cast<size_t>(std::ceil(p * static_cast<double>(ms.size()))) - 1]; };
    s.p50 = rank(0.50);
    s.p99 = rank(0.99);
    s.max = ms.back();
    return s;
}

FrameStats::Summary FrameStats::Summarize() const { return Of(engine::Engine::Instance().frameMilliseconds()); }

FrameStats::Summary FrameStats::Summarize(Phase phase) const {
    const auto& all = engine::Engine::Instance().frameMilliseconds();
    std::vector<float> ms;
    // Stops at the shorter list, so a frame without a recorded phase counts in no phase summary.
    for (size_t i = 0; i < all.size() && i < m_Phases.size(); ++i)
        if (m_Phases[i] == phase) ms.push_back(all[i]);
    return Of(std::move(ms));
}

void FrameStats::Print(std::FILE* out) const {
    std::fprintf(out, "frames: %s\n", SummaryText(Summarize()).c_str());
    std::fprintf(out, "frames: download phase %s\n", SummaryText(Summarize(Phase::Download)).c_str());
    std::fprintf(out, "frames: copy phase %s\n", SummaryText(Summarize(Phase::Copy)).c_str());
}

void FrameStats::WriteCsv(const std::string& path) const {
    const auto& all = engine::Engine::Instance().frameMilliseconds();
    std::string text = "frame,ms,phase\n";
    for (size_t i = 0; i < all.size(); ++i)
        text += fmt::format("{},{:.4f},{}\n", i + 1, all[i], i < m_Phases.size() ? PhaseName(m_Phases[i]) : "");
    engine::File::WriteAllText(path, text);
}

} // namespace vela::player
