/*
 * Turns the state of the launch, tip and alert panels into terminal lines by polling rather than
 * by events. A Layout-phase frame hook calls Refresh, which rebuilds each text from the panels and
 * compares it with the last one printed, so an unchanged frame writes nothing. PrintLine either
 * redraws one open line or appends a new one. Finish closes an open line, and so brackets each
 * message that must survive the next redraw. The same pass presses a button of the app-update tip
 * when an answer was set.
 */
#include "app/player/LaunchScreen.h"

#include "app/TheApp.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/LogText.h"
#include "framework/verupdate/VerUpdate.h"

#include <cmath>
#include <fmt/format.h>

namespace vela::player {

namespace {

// How much of a panel's text one terminal line shows.
constexpr size_t kShownTextBytes = 1000;

// False for a null, destroyed or detached component, and for one whose object is switched off
// anywhere up its hierarchy.
bool Visible(const std::shared_ptr<engine::Component>& c) {
    return c && c->IsAlive() && c->gameObject() && c->gameObject()->activeInHierarchy();
}

// Hidden text reads as empty, so callers can leave the part out without asking why it is missing.
std::string TextOf(const std::shared_ptr<engine::Text>& t) { return Visible(t) ? t->text() : std::string(); }

std::string OneLine(std::string s) {
    for (auto& c : s)
        if (c == '\n') c = ' ';
    return s;
}

} // namespace

LaunchScreen::LaunchScreen(std::FILE* out, bool inPlace) : m_Out(out), m_InPlace(inPlace) {
    m_Hook = engine::FrameHook(engine::FramePhase::Layout, [this] { Refresh(); });
}

// The hook goes first, so no frame can call Refresh on an object being destroyed; then a status
// line left open gets its newline.
LaunchScreen::~LaunchScreen() {
    m_Hook.Reset();
    Finish();
}

// Rounds to the nearest cell: a fill of 0.33 at width 20 is 6.6, so 7 '#' and 13 '-'.
std::string LaunchScreen::Bar(float fill, int width) {
    if (!(fill >= 0)) fill = 0; // also NaN
    if (fill > 1) fill = 1;
    int full = static_cast<int>(std::lround(fill * static_cast<float>(width)));
    std::string bar = "[";
    for (int i = 0; i < width; ++i) bar += i < full ? '#' : '-';
    bar += "]";
    return bar;
}

void LaunchScreen::PrintLine(const std::string& line) {
    if (m_InPlace) {
        // Returns to column one and erases to the end of the line, so a shorter status leaves no
        // tail of a longer one. With no newline written, only the flush below makes it appear.
        std::fprintf(m_Out, "\r\033[K%s", line.c_str());
        m_LineOpen = true;
    } else {
        std::fprintf(m_Out, "%s\n", line.c_str());
    }
    std::fflush(m_Out);
}

void LaunchScreen::Finish() {
    if (m_LineOpen) {
        std::fputc('\n', m_Out);
        std::fflush(m_Out);
        m_LineOpen = false;
    }
}

void LaunchScreen::Refresh() {
    auto& app = TheApp::GetInstance();
    if (auto panel = app.panelLaunch(); panel && panel->IsAlive()) {
        // Parts are joined with fmt: string concatenation chains here trip a
        // false -Wrestrict warning of GCC 12 in optimised builds.
        std::string progress;
        // The bar's background decides whether progress shows at all; the slider image only has to
        // exist, as its fill is read.
        if (Visible(panel->m_ProgressBg_Rect) && panel->m_SliderBar_Image) {
            progress = fmt::format(" {}", Bar(panel->m_SliderBar_Image->fillAmount(), 20));
            std::string count = TextOf(panel->m_CountProgress_TMPText);
            std::string size = TextOf(panel->m_SizeProgress_TMPText);
            if (!count.empty()) progress += fmt::format(" files {}", count);
            if (!size.empty()) progress += fmt::format(" {}", size);
        }
        // The versions shown can come from the server.
        std::string status = engine::QuoteForLog(fmt::format("launch | {}{} | {}  {}", OneLine(TextOf(panel->m_State_TMPText)),
                                                                    progress, TextOf(panel->m_AppVersion_TMPText),
                                                                    TextOf(panel->m_ResVersion_TMPText)), kShownTextBytes);
        if (status != m_LastStatus) {
            m_LastStatus = status;
            PrintLine(status);
        }
    } else if (!m_LastStatus.empty()) {
        // Clearing the status makes the closing line print once, and a panel that never showed
        // prints none.
        m_LastStatus.clear();
        PrintLine("launch | closed");
        Finish();
    }

    auto& update = VerUpdate::GetInstance();
    // The reason stays set after the failure, so the flag limits it to one line. Finish before it
    // keeps the status from being overwritten, and Finish after it keeps the next redraw from
    // erasing the message.
    if (!m_VersionCheckFailureShown && update.versionCheckFailureReason()) {
        m_VersionCheckFailureShown = true;
        Finish();
        PrintLine(fmt::format("version check failed: {}; starting on {}", engine::QuoteForLog(*update.versionCheckFailureReason()),
                              engine::QuoteForLog(update.curVerInfo().curNonNullResVersion())));
        Finish();
        m_LastStatus.clear();
    }
    if (!m_UpdateFailureShown && update.resUpdateFailureReason()) {
        m_UpdateFailureShown = true;
        Finish();
        PrintLine(fmt::format("update failed: {}; starting on {}", engine::QuoteForLog(*update.resUpdateFailureReason()),
                              engine::QuoteForLog(update.curVerInfo().curNonNullResVersion())));
        Finish();
        m_LastStatus.clear(); // the status line is shown again below the failure
    }

    // The notice and the alert's text can come from the server: escaped like the status line.
    std::string tip;
    if (auto p = app.panelAppUpdateTip(); p && p->IsAlive())
        tip = "app update offered: " + engine::QuoteForLog(OneLine(TextOf(p->m_Content)), kShownTextBytes) + " (reward " +
              engine::QuoteForLog(TextOf(p->m_RewardNum)) + ")" + (Visible(p->m_BtnClose) ? " [Update] [Close]" : " [Update]");
    // When the tip goes away the stored text becomes empty too, so the same tip shown later is
    // printed again.
    if (tip != m_LastTip) {
        m_LastTip = tip;
        if (!tip.empty()) {
            Finish();
            PrintLine(tip);
            Finish();
        }
    }
    // One press for each panel: the stored address is only compared, never dereferenced.
    if (auto p = app.panelAppUpdateTip(); p && p->IsAlive() && !m_AppUpdateAnswer.empty() && m_AnsweredTip != p.get()) {
        m_AnsweredTip = p.get();
        bool ignore = m_AppUpdateAnswer == "ignore" && Visible(p->m_BtnClose);
        PrintLine(ignore ? "app update: pressing [Close]" : "app update: pressing [Update]");
        Finish();
        // A true ignore already implies a live close button, so only the download button needs a
        // null check.
        if (ignore) p->m_BtnClose->Press();
        else if (p->m_BtnDownload) p->m_BtnDownload->Press();
    }
    std::string alert;
    if (auto p = app.panelUpdateErrorAlert(); p && p->IsAlive())
        alert = "alert: " + engine::QuoteForLog(OneLine(TextOf(p->m_Content_TMPText)), kShownTextBytes) + " [" +
                engine::QuoteForLog(TextOf(p->m_ConfirmTxt_TMPText)) + "]";
    if (alert != m_LastAlert) {
        m_LastAlert = alert;
        if (!alert.empty()) {
            Finish();
            PrintLine(alert);
            Finish();
        }
    }
}

} // namespace vela::player
