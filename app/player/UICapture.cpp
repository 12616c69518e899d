/*
 * Takes text dumps of the UI tree and screenshots under two separate plans. A layout-phase hook,
 * or the exit call, leads into one decision step: a cheap test of both plans, then the canvas
 * update and tree text that settle it. Each stream keeps the text and frame of its last capture
 * for later comparisons.
 */
#include "app/player/UICapture.h"

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/File.h"
#include "engine/core/Time.h"
#include "engine/render/UIDump.h"
#include "engine/ui/Canvas.h"

#include <fmt/format.h>

namespace vela::player {

namespace {

// The test for above 0 also keeps the modulo from dividing by zero. With every = 30, frames 0, 30
// and 60 are due.
bool Due(const CapturePlan& plan, int64_t frame) {
    return plan.frames.count(frame) != 0 || (plan.every > 0 && frame % plan.every == 0);
}

} // namespace

UICapture::UICapture(CapturePlan dumps, std::string dumpDir, CapturePlan shots, std::string shotDir, std::FILE* out)
    : m_dumps{std::move(dumps), std::move(dumpDir), {}, -1}, m_shots{std::move(shots), std::move(shotDir), {}, -1}, m_out(out) {
    if (m_dumps.plan.any() && m_dumps.dir != "-") engine::Directory::CreateDirectory(m_dumps.dir);
    if (m_shots.plan.any()) engine::Directory::CreateDirectory(m_shots.dir);
    if (m_dumps.plan.any() || m_shots.plan.any())
        m_hook = engine::FrameHook(engine::FramePhase::Layout, [this] { OnFrame(); });
}

UICapture::~UICapture() = default;

void UICapture::OnFrame() { Capture(engine::Time::frameCount(), false); }

void UICapture::AtExit() {
    if (m_exitDone) return;
    m_exitDone = true;
    Capture(engine::Time::frameCount(), true);
}

void UICapture::Capture(int64_t frame, bool exiting) {
    auto wanted = [&](const Stream& s) {
        // If frame 120 was already captured, an exit at frame 120 adds nothing to that stream.
        if (exiting) return s.plan.atExit && s.lastFrame != frame;
        return Due(s.plan, frame) || s.plan.onChange;
    };
    const bool dump = wanted(m_dumps), shot = wanted(m_shots);
    if (!dump && !shot) return;
    // The canvas update of this frame may not have run yet: the capture shows the finished frame.
    engine::Canvas::ForceUpdateCanvases();
    const std::string tree = engine::UIDump::Text();
    // Screenshots compare the tree text too, not pixels, so a change the text does not show
    // triggers no on-change shot.
    auto take = [&](const Stream& s) { return exiting || Due(s.plan, frame) || (s.plan.onChange && tree != s.last); };
    if (dump && take(m_dumps)) {
        // Set before writing, so a failed write is not retried until the tree changes again or a
        // frame is due.
        m_dumps.last = tree;
        m_dumps.lastFrame = frame;
        Dump(frame, tree);
    }
    if (shot && take(m_shots)) {
        m_shots.last = tree;
        m_shots.lastFrame = frame;
        Shoot(frame);
    }
}

void UICapture::Dump(int64_t frame, const std::string& text) {
    if (m_dumps.dir == "-") {
        std::fprintf(m_out, "--- ui frame %lld\n%s", static_cast<long long>(frame), text.c_str());
        std::fflush(m_out);
        return;
    }
    std::string path = fmt::format("{}/ui-frame-{:06d}.txt", m_dumps.dir, frame);
    try {
        engine::File::WriteAllText(path, text);
        engine::Debug::Log("player: UI dump " + path);
    } catch (const std::exception& e) {
        engine::Debug::LogError(fmt::format("player: cannot write the UI dump {}: {}", path, e.what()));
    }
}

void UICapture::Shoot(int64_t frame) {
    std::string path = fmt::format("{}/frame-{:06d}.png", m_shots.dir, frame);
    try {
        m_renderer.Render().WritePng(path);
        // Reached only when the write did not throw, so failed shots are not counted.
        ++m_shotsWritten;
        engine::Debug::Log("player: screenshot " + path);
    } catch (const std::exception& e) {
        engine::Debug::LogError(fmt::format("player: cannot write the screenshot {}: {}", path, e.what()));
    }
}

} // namespace vela::player
