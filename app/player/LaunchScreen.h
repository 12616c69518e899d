#pragma once
// The headless player's screen: shows on the terminal what the launch panels
// show. Once per frame it reads the launch panel (phase, versions, bar, file
// count, megabytes) and the tip and alert panels; on a terminal the status
// line is redrawn in place, otherwise each change is one new line. A failed
// version check or resource update gets one line of its own ("version check
// failed: <reason>; starting on <version>", "update failed: ..."); the boot
// then goes on with the resources in place.
#include "engine/core/FrameHook.h"

#include <cstdio>
#include <string>

namespace vela::player {

class LaunchScreen {
public:
    // Writes to `out`; `inPlace` redraws one status line (for a terminal).
    LaunchScreen(std::FILE* out, bool inPlace);
    ~LaunchScreen();
    LaunchScreen(const LaunchScreen&) = delete;
    LaunchScreen& operator=(const LaunchScreen&) = delete;

    // Reads the panels and prints what changed (the frame hook calls it).
    void Refresh();
    // "update" or "ignore": presses that button of an app-update tip once it
    // shows (ignore falls back to update when the tip cannot be closed).
    void SetAppUpdateAnswer(std::string answer) { m_AppUpdateAnswer = std::move(answer); }
    // Ends the in-place line so that later output starts on a new line.
    void Finish();

    // "[######------]" for a fill of 0..1 in `width` cells.
    static std::string Bar(float fill, int width);

private:
    void PrintLine(const std::string& line);

    std::FILE* m_Out;
    bool m_InPlace;
    engine::FrameHook m_Hook;
    bool m_LineOpen = false;
    std::string m_LastStatus;
    std::string m_LastTip;
    std::string m_LastAlert;
    bool m_UpdateFailureShown = false;
    bool m_VersionCheckFailureShown = false;
    std::string m_AppUpdateAnswer;
    const void* m_AnsweredTip = nullptr;
};

} // namespace vela::player
