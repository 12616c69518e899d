#pragma once
// What the player keeps of the UI while it runs: dumps of the UI tree at
// chosen frames, at the exit, or whenever the tree changed. Captures are
// taken at the end of a frame's layout phase, after the canvas update.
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
    // Dumps go to `dumpDir` as "ui-frame-000123.txt", or to `out` when dumpDir is "-".
    UICapture(CapturePlan dumps, std::string dumpDir, std::FILE* out);
    ~UICapture();
    UICapture(const UICapture&) = delete;
    UICapture& operator=(const UICapture&) = delete;

    // The exit's capture (once).
    void AtExit();

private:
    void OnFrame();
    void Dump(int64_t frame, const std::string& text);

    CapturePlan m_dumps;
    std::string m_dumpDir;
    std::FILE* m_out;
    int m_hookId = 0;
    std::string m_lastDump;
    int64_t m_lastDumpFrame = -1;
    bool m_exitDone = false;
};

} // namespace vela::player
