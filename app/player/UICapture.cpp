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

bool Due(const CapturePlan& plan, int64_t frame) {
    return plan.frames.count(frame) != 0 || (plan.every > 0 && frame % plan.every == 0);
}

} // namespace

UICapture::UICapture(CapturePlan dumps, std::string dumpDir, std::FILE* out)
    : m_dumps(std::move(dumps)), m_dumpDir(std::move(dumpDir)), m_out(out) {
    if (m_dumps.any() && m_dumpDir != "-") engine::Directory::CreateDirectory(m_dumpDir);
    m_hookId = engine::Engine::Instance().AddFrameHook(engine::FramePhase::Layout, [this] { OnFrame(); });
}

UICapture::~UICapture() { engine::Engine::Instance().RemoveFrameHook(m_hookId); }

void UICapture::OnFrame() {
    const int64_t frame = engine::Time::frameCount();
    const bool dumpDue = Due(m_dumps, frame);
    if (!dumpDue && !m_dumps.onChange) return;
    // The canvas update of this frame may not have run yet: the capture shows the finished frame.
    engine::Canvas::ForceUpdateCanvases();
    std::string text = engine::UIDump::Text();
    if (dumpDue || (m_dumps.onChange && text != m_lastDump)) Dump(frame, text);
}

void UICapture::AtExit() {
    if (m_exitDone) return;
    m_exitDone = true;
    if (!m_dumps.atExit) return;
    const int64_t frame = engine::Time::frameCount();
    engine::Canvas::ForceUpdateCanvases();
    std::string text = engine::UIDump::Text();
    if (frame != m_lastDumpFrame || text != m_lastDump) Dump(frame, text);
}

void UICapture::Dump(int64_t frame, const std::string& text) {
    m_lastDump = text;
    m_lastDumpFrame = frame;
    if (m_dumpDir == "-") {
        std::fprintf(m_out, "--- ui frame %lld\n%s", static_cast<long long>(frame), text.c_str());
        std::fflush(m_out);
        return;
    }
    std::string path = fmt::format("{}/ui-frame-{:06d}.txt", m_dumpDir, frame);
    try {
        engine::File::WriteAllText(path, text);
        engine::Debug::Log("player: UI dump " + path);
    } catch (const std::exception& e) {
        engine::Debug::LogError(fmt::format("player: cannot write the UI dump {}: {}", path, e.what()));
    }
}

} // namespace vela::player
