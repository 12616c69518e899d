#pragma once
// The player's desktop window (SDL2): it shows the UI as the renderer draws
// it, uploading only the rectangle that changed; it feeds the mouse, the keys
// and typed text to the engine's input (WindowInput); a resize changes the
// screen size the engine sees (the safe area keeps its insets), so the UI
// adapts as on a device; focus and minimising reach the app as focus and
// pause notifications, and closing the window asks the app to quit.
//
// The window works from one layout-phase frame hook, after the canvas update:
// draw, present, then take the window's events, which reach the next frame.
//
//   std::string reason;
//   auto window = PlayerWindow::Open(options, &reason);   // null: no display
#include "app/player/PlayerOptions.h"
#include "app/player/window/WindowInput.h"
#include "engine/core/FrameHook.h"
#include "engine/render/UIRenderer.h"

#include <memory>
#include <optional>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace vela::player {

class PlayerWindow {
public:
    // Opens a window for the screen's current size, at `options.windowScale`
    // or scaled to fit the desktop. Null when there is no display (`reason`
    // says why).
    static std::unique_ptr<PlayerWindow> Open(const PlayerOptions& options, std::string* reason);
    ~PlayerWindow();
    PlayerWindow(const PlayerWindow&) = delete;
    PlayerWindow& operator=(const PlayerWindow&) = delete;

    double scale() const { return m_scale; }

private:
    PlayerWindow(SDL_Window* window, double scale, std::optional<PlayerOptions::Insets> insets);
    void OnFrame();
    void Present(engine::PixelRect changed);
    void OnEvent(const SDL_Event& event);

    SDL_Window* m_window;
    double m_scale;
    std::optional<PlayerOptions::Insets> m_insets;
    WindowInput m_input;
    engine::UIRenderer m_renderer;
    engine::FrameHook m_hook;
    bool m_wholeWindow = true; // the next present uploads everything (exposed, resized)
    bool m_minimized = false;
};

} // namespace vela::player
