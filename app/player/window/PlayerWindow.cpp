#include "app/player/window/PlayerWindow.h"

#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Screen.h"

#include <SDL2/SDL.h>
#include <cairo.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
// The X and SDL libraries keep caches they never free; they are not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libX11\nleak:libSDL2\nleak:libxcb\nleak:libdbus\n"; }
#endif

namespace vela::player {

namespace {

constexpr const char* kTitle = "Vela player";

// The largest scale up to 1 at which the window fits the desktop's usable part.
double FitScale(int width, int height) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return 1.0;
    return std::min({1.0, 0.95 * usable.w / width, 0.95 * usable.h / height});
}

int Scaled(int pixels, double scale) { return std::max(1, static_cast<int>(std::lround(pixels * scale))); }

} // namespace

std::unique_ptr<PlayerWindow> PlayerWindow::Open(const PlayerOptions& options, std::string* reason) {
    // The player handles SIGINT and SIGTERM itself (a stop at the end of a frame).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The window's surface in the window system's own memory (X's shared
    // images), not a GL texture: only the changed rectangle travels, and no
    // GL driver is loaded for a picture that cairo has drawn.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (reason) *reason = SDL_GetError();
        return nullptr;
    }
    const int w = engine::Screen::width(), h = engine::Screen::height();
    const double scale = options.windowScale ? *options.windowScale : FitScale(w, h);
    SDL_Window* window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, Scaled(w, scale), Scaled(h, scale),
                                          SDL_WINDOW_RESIZABLE);
    if (!window) {
        if (reason) *reason = SDL_GetError();
        return nullptr;
    }
    SDL_StartTextInput();
    std::unique_ptr<PlayerWindow> made(new PlayerWindow(window, scale, options.safeAreaInsets));
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    engine::Debug::Log(fmt::format("player: window {}x{} at scale {:g} for the {}x{} screen, video driver {}", ww, wh, scale, w, h,
                                   SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?"));
    return made;
}

PlayerWindow::PlayerWindow(SDL_Window* window, double scale, std::optional<PlayerOptions::Insets> insets)
    : m_window(window), m_scale(scale), m_insets(insets), m_input(scale) {
    m_hook = engine::FrameHook(engine::FramePhase::Layout, [this] { OnFrame(); });
}

PlayerWindow::~PlayerWindow() {
    m_hook.Reset();
    SDL_StopTextInput();
    SDL_DestroyWindow(m_window);
    // SDL's video stays up until the process ends: quitting it unloads the X
    // libraries SDL opened, and what they keep would be reported as leaks of
    // code that is no longer there to name.
}

void PlayerWindow::OnFrame() {
    // The canvas update of this frame may not have run yet: show the finished frame.
    engine::Canvas::ForceUpdateCanvases();
    Present(m_renderer.Redraw());
    SDL_Event event;
    while (SDL_PollEvent(&event)) OnEvent(event);
    m_input.Flush();
}

void PlayerWindow::Present(engine::PixelRect changed) {
    SDL_Surface* target = SDL_GetWindowSurface(m_window);
    if (!target) return;
    const engine::UIPicture& frame = m_renderer.frame();
    if (m_wholeWindow) changed = {0, 0, frame.width(), frame.height()};
    if (changed.empty()) return;
    // The window's pixels as a cairo surface: X's 24-bit visuals keep the
    // pixels as cairo does (0xXXRRGGBB); other formats go through a blit.
    const bool direct = target->format->format == SDL_PIXELFORMAT_RGB888 || target->format->format == SDL_PIXELFORMAT_ARGB8888;
    SDL_Surface* canvas = direct ? target : SDL_CreateRGBSurfaceWithFormat(0, target->w, target->h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!canvas) return;
    if (SDL_MUSTLOCK(canvas)) SDL_LockSurface(canvas);
    cairo_surface_t* window = cairo_image_surface_create_for_data(static_cast<unsigned char*>(canvas->pixels), CAIRO_FORMAT_RGB24,
                                                                  canvas->w, canvas->h, canvas->pitch);
    auto* source = static_cast<cairo_surface_t*>(frame.surface());
    cairo_surface_flush(source);
    // The changed rectangle on the window, grown to whole window pixels (and a
    // pixel more when scaled: filtering reaches across the edge).
    const int grow = m_scale == 1.0 ? 0 : 1;
    SDL_Rect area{static_cast<int>(std::floor(changed.x * m_scale)) - grow, static_cast<int>(std::floor(changed.y * m_scale)) - grow, 0, 0};
    area.w = static_cast<int>(std::ceil((changed.x + changed.width) * m_scale)) + grow - area.x;
    area.h = static_cast<int>(std::ceil((changed.y + changed.height) * m_scale)) + grow - area.y;
    SDL_Rect bounds{0, 0, canvas->w, canvas->h};
    SDL_IntersectRect(&area, &bounds, &area);
    cairo_t* cr = cairo_create(window);
    cairo_rectangle(cr, area.x, area.y, area.w, area.h);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0, 0, 0); // outside the picture, when the window is larger
    cairo_paint(cr);
    cairo_scale(cr, m_scale, m_scale);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), m_scale == 1.0 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, 0, 0, frame.width(), frame.height());
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_finish(window);
    cairo_surface_destroy(window);
    if (SDL_MUSTLOCK(canvas)) SDL_UnlockSurface(canvas);
    if (!direct) {
        SDL_BlitSurface(canvas, &area, target, &area);
        SDL_FreeSurface(canvas);
    }
    if (m_wholeWindow) SDL_UpdateWindowSurface(m_window);
    else SDL_UpdateWindowSurfaceRects(m_window, &area, 1);
    m_wholeWindow = false;
}

void PlayerWindow::OnEvent(const SDL_Event& e) {
    if (m_input.Handle(e)) return;
    if (e.type == SDL_QUIT) {
        engine::Debug::Log("player: the window was closed");
        engine::Application::Quit();
        return;
    }
    if (e.type != SDL_WINDOWEVENT) return;
    switch (e.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
        engine::Debug::Log("player: the window was closed");
        engine::Application::Quit();
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST: {
        const bool focused = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        engine::Debug::Log(focused ? "player: window focus gained" : "player: window focus lost");
        engine::Application::SimulateFocus(focused);
        break;
    }
    case SDL_WINDOWEVENT_MINIMIZED:
        m_minimized = true;
        engine::Application::SimulatePause(true);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        if (m_minimized) engine::Application::SimulatePause(false);
        m_minimized = false;
        m_wholeWindow = true;
        break;
    case SDL_WINDOWEVENT_EXPOSED: m_wholeWindow = true; break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        // The window's new size is the device's new screen: the UI adapts to it.
        const int w = Scaled(e.window.data1, 1.0 / m_scale), h = Scaled(e.window.data2, 1.0 / m_scale);
        m_wholeWindow = true;
        if (w == engine::Screen::width() && h == engine::Screen::height()) break;
        engine::Screen::SetResolution(std::min(w, 16384), std::min(h, 16384));
        if (m_insets) ApplySafeAreaInsets(*m_insets);
        engine::Debug::Log(fmt::format("player: window {}x{}, screen {}x{}", e.window.data1, e.window.data2, engine::Screen::width(),
                                       engine::Screen::height()));
        break;
    }
    default: break;
    }
}

} // namespace vela::player
