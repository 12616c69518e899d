#include "app/player/window/WindowInput.h"

#include "engine/ui/Input.h"
#include "engine/ui/Screen.h"

#include <cmath>
#include <string>

namespace vela::player {

namespace {

std::optional<engine::PointerButton> ButtonOf(uint8_t sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return engine::PointerButton::Left;
    case SDL_BUTTON_RIGHT: return engine::PointerButton::Right;
    case SDL_BUTTON_MIDDLE: return engine::PointerButton::Middle;
    default: return std::nullopt;
    }
}

struct KeyMapping {
    SDL_Keycode sdl;
    engine::KeyCode key;
    const char* typed; // what the key types into a field, if anything
};
// Android's Back arrives as the Back key of an application keyboard.
constexpr KeyMapping kKeys[] = {
    {SDLK_ESCAPE, engine::KeyCode::Escape, nullptr},      {SDLK_AC_BACK, engine::KeyCode::Escape, nullptr},
    {SDLK_RETURN, engine::KeyCode::Return, "\n"},         {SDLK_KP_ENTER, engine::KeyCode::Return, "\n"},
    {SDLK_BACKSPACE, engine::KeyCode::Backspace, "\b"},   {SDLK_TAB, engine::KeyCode::Tab, nullptr},
    {SDLK_SPACE, engine::KeyCode::Space, nullptr},        {SDLK_DELETE, engine::KeyCode::Delete, nullptr},
    {SDLK_UP, engine::KeyCode::UpArrow, nullptr},         {SDLK_DOWN, engine::KeyCode::DownArrow, nullptr},
    {SDLK_LEFT, engine::KeyCode::LeftArrow, nullptr},     {SDLK_RIGHT, engine::KeyCode::RightArrow, nullptr},
};

// Typed text from the window system, without control bytes (a field reads
// "\b" and "\n" as editing, which only the keys may ask for).
std::string PrintableText(const char* text) {
    std::string out;
    for (size_t i = 0; i < sizeof(SDL_TextInputEvent::text) && text[i] != '\0'; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != 0x7f) out += static_cast<char>(c);
    }
    return out;
}

} // namespace

engine::Vector2 WindowInput::ToScreen(int windowX, int windowY) const {
    const double x = windowX / m_scale, y = windowY / m_scale;
    return {static_cast<float>(x), static_cast<float>(engine::Screen::height() - y)};
}

bool WindowInput::Handle(const SDL_Event& e) {
    using engine::Input;
    switch (e.type) {
    case SDL_MOUSEMOTION:
        m_last = ToScreen(e.motion.x, e.motion.y);
        m_pendingMove = m_last;
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        auto button = ButtonOf(e.button.button);
        if (!button) return true;
        m_last = ToScreen(e.button.x, e.button.y);
        m_pendingMove.reset(); // the press or release carries the position
        if (e.type == SDL_MOUSEBUTTONDOWN) Input::SimulatePointerDown(m_last, *button);
        else Input::SimulatePointerUp(m_last, *button);
        return true;
    }
    case SDL_MOUSEWHEEL: {
        // Away from the user is positive in both: the content scrolls up.
        float dx = e.wheel.preciseX, dy = e.wheel.preciseY;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
            dx = -dx;
            dy = -dy;
        }
        Flush();
        Input::SimulateScroll(m_last, {dx, dy});
        return true;
    }
    case SDL_KEYDOWN:
        for (const auto& k : kKeys) {
            if (k.sdl != e.key.keysym.sym) continue;
            // Held keys repeat their typing (a held backspace deletes on), not their press.
            if (!e.key.repeat) Input::SimulateKeyDown(k.key);
            if (k.typed) Input::SimulateTextInput(k.typed);
            return true;
        }
        return true;
    case SDL_KEYUP: return true;
    case SDL_TEXTINPUT: {
        const std::string text = PrintableText(e.text.text);
        if (!text.empty()) Input::SimulateTextInput(text);
        return true;
    }
    default: return false;
    }
}

void WindowInput::Flush() {
    if (!m_pendingMove) return;
    engine::Input::SimulatePointerMove(*m_pendingMove);
    m_pendingMove.reset();
}

} // namespace vela::player
