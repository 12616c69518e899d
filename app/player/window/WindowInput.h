#pragma once
// Turns the window's mouse, keyboard and text events into the engine's input
// (engine/ui/Input.h), the same injected input that scripted runs use, so the
// event system hit-tests a real click as it does a scripted one: a button
// press, motion and release become pointer steps, the wheel a scroll, keys
// key-downs (Escape and the Back key both as Escape) and typed text the
// frame's inputString. Window pixels are divided by the window's scale and
// turned to the engine's bottom-left origin. Motion between two frames
// coalesces into one move at its last position.
//
//   WindowInput input(scale);
//   while (SDL_PollEvent(&e)) input.Handle(e);
//   input.Flush();
#include "engine/core/Math.h"

#include <SDL2/SDL_events.h>

#include <optional>

namespace vela::player {

class WindowInput {
public:
    explicit WindowInput(double scale) : m_scale(scale) {}

    // Window pixels per screen pixel.
    void SetScale(double scale) { m_scale = scale; }
    // One event from SDL's queue; false for an event that is not input.
    bool Handle(const SDL_Event& event);
    // The end of a frame's events: a motion not yet followed by a press or a
    // release becomes the frame's pointer move.
    void Flush();

    // A window point in the engine's screen coordinates.
    engine::Vector2 ToScreen(int windowX, int windowY) const;

private:
    double m_scale;
    engine::Vector2 m_last;
    std::optional<engine::Vector2> m_pendingMove;
};

} // namespace vela::player
