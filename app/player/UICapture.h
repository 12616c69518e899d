#pragma once
// What the player keeps of the UI while it runs: dumps of the UI tree and
// screenshots, at chosen frames, every N-th frame, at the exit, or whenever
// the tree changed since the last one. Captures are taken at the end of a
// frame's layout phase, after the canvas update.
#include "engine/core/FrameHook.h"
#include "engine/render/UIRenderer.h"

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

namespace vela::player {

// When to capture.
struct CapturePlan {
    std::set<int64_t> frames;
    int64_t every = 0; // every N-th frame when above 0
    bool atExit = false;
    bool onChange = false; // a frame whose UI tree differs from the last capture's

    bool any() const { return !frames.empty() || every > 0 || atExit || onChange; }
};

class UICapture {
public:
    // Dumps go to `dumpDir` as "ui-frame-000123.txt", or to `out` when dumpDir
    // is "-"; screenshots to `shotDir` as "frame-000123.png".
    UICapture(CapturePlan dumps, std::string dumpDir, CapturePlan shots, std::string shotDir, std::FILE* out);
    ~UICapture();
    UICapture(const UICapture&) = delete;
    UICapture& operator=(const UICapture&) = delete;

    // The exit's captures (once).
    void AtExit();
    int shotsWritten() const { return m_shotsWritten; }

private:
    struct Stream {
        CapturePlan plan;
        std::string dir;
        std::string last; // the UI tree at the last capture
        int64_t lastFrame = -1;
    };
    void OnFrame();
    void Capture(int64_t frame, bool exiting);
    void Dump(int64_t frame, const std::string& text);
    void Shoot(int64_t frame);

    Stream m_dumps;
    Stream m_shots;
    std::FILE* m_out;
    engine::UIRenderer m_renderer;
    engine::FrameHook m_hook;
    int m_shotsWritten = 0;
    bool m_exitDone = false;
};

} // namespace vela::player
