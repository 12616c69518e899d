// The window's events as the engine's input: where a press lands on the
// screen at the window's scale, what a frame of motion becomes, the wheel's
// sense, which keys reach the engine and what typing they do.
#include <gtest/gtest.h>

#if VELA_PLAYER_WINDOW
#include "app/player/window/WindowInput.h"

#include "engine/core/Engine.h"
#include "engine/ui/Input.h"
#include "engine/ui/Screen.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using engine::Input;
using engine::KeyCode;
using engine::PointerButton;
using engine::Vector2;

// Builds SDL events by hand, feeds them to a WindowInput and reads what the engine's Input reports
// after stepping frames. Handle takes one event and tells whether it was input; motion is held
// back until another pointer event or Flush sends it on. Input then hands out the queued pointer
// steps frame by frame, so a test calls NextFrame before it looks. Input, Screen and Engine are
// global state, which is why the table tests call SetUp and TearDown around each case themselves.
SDL_Event Button(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}
SDL_Event Motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}
SDL_Event Wheel(float dy, Uint32 direction = SDL_MOUSEWHEEL_NORMAL) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    // SDL reports the wheel twice, as a float and as a whole number. A step of 1.5 becomes 1 in
    // `y`, so the case that expects 1.5 passes only if `preciseY` is used.
    e.wheel.preciseY = dy;
    e.wheel.y = static_cast<Sint32>(dy);
    e.wheel.direction = direction;
    return e;
}
SDL_Event Key(SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}
SDL_Event Text(const std::string& text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // `copy` writes no terminating zero, so at most one byte less than the array holds is copied,
    // which leaves room for it.
    text.copy(e.text.text, sizeof(e.text.text) - 1);
    return e;
}

class WindowInputTest : public ::testing::Test {
protected:
    // The expected points depend on this resolution: a window point (x, y) at scale s becomes (x /
    // s, 1920 - y / s). ResetSimulation puts the pointer back to (0, 0), which the case of the
    // unknown button relies on.
    void SetUp() override {
        engine::Engine::Instance().UseManualClock();
        engine::Screen::SetResolution(1080, 1920);
        Input::ResetSimulation();
    }
    void TearDown() override { engine::Engine::Instance().Reset(); }
    static void NextFrame() { engine::Engine::Instance().RunFrames(1); }
};

// A window at half scale: window point (100, 50) is screen point (200, 100)
// from the top-left, (200, 1820) in the engine's bottom-left coordinates.
TEST_F(WindowInputTest, PressesReleasesAndMotionArriveFrameByFrameAtScreenPoints) {
    struct Frame {
        bool down = false, held = false, up = false;
        Vector2 position;
    };
    struct Case {
        const char* name;
        std::vector<SDL_Event> events; // one frame's events, then Flush
        std::vector<Frame> frames;     // what the next frames see
    };
    // At scale 0.5, window point (100, 500) is (200, 1920 - 1000) = (200, 920). A press and a
    // release handled together still take two frames, so that game code sees both. In the drag,
    // the last move and the release share the second frame: its position is already (200, 1320),
    // and the point at window y 400 is never seen.
    const std::vector<Case> cases = {
        {"a click",
         {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 50), Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 50)},
         {{true, true, false, {200, 1820}}, {false, false, true, {200, 1820}}, {false, false, false, {200, 1820}}}},
        {"motion coalesces into one move at its last point",
         {Motion(10, 10), Motion(20, 20), Motion(30, 30)},
         {{false, false, false, {60, 1860}}, {false, false, false, {60, 1860}}}},
        {"a drag: the press, the move after it, the release",
         {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 500), Motion(100, 400), Motion(100, 300),
          Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 300)},
         {{true, true, false, {200, 920}}, {false, false, true, {200, 1320}}}},
        {"a move after a press waits for the frame's end",
         {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 500), Motion(100, 400)},
         {{true, true, false, {200, 920}}, {false, true, false, {200, 1120}}}},
        {"a button the engine has no name for is no press", {Button(SDL_MOUSEBUTTONDOWN, 8, 100, 50)}, {{false, false, false, {0, 0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The test framework calls SetUp once for the whole test, so each case resets the shared
        // state itself; the extra SetUp and TearDown around the loop do no harm.
        SetUp();
        vela::player::WindowInput input(0.5);
        // Handle returns true for the unknown button as well: it is a pointer event that has been
        // dealt with, though it presses nothing.
        for (const auto& e : c.events) EXPECT_TRUE(input.Handle(e));
        // Sends on motion that no later event pushed out. Without it, the cases that end in a move
        // would not see their last position.
        input.Flush();
        for (size_t i = 0; i < c.frames.size(); ++i) {
            SCOPED_TRACE(i);
            NextFrame();
            const Frame& f = c.frames[i];
            EXPECT_EQ(Input::GetMouseButtonDown(PointerButton::Left), f.down);
            EXPECT_EQ(Input::GetMouseButton(PointerButton::Left), f.held);
            EXPECT_EQ(Input::GetMouseButtonUp(PointerButton::Left), f.up);
            EXPECT_EQ(Input::mousePosition(), f.position);
        }
        // The listed frames must have used up the whole queue, so an extra step that a case does
        // not expect fails here.
        EXPECT_FALSE(Input::hasPendingPointerInput());
        TearDown();
    }
}

// There is no Flush here: a press goes to the engine from Handle itself.
TEST_F(WindowInputTest, TheRightButtonIsItsOwn) {
    vela::player::WindowInput input(1.0);
    input.Handle(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 10));
    NextFrame();
    EXPECT_TRUE(Input::GetMouseButtonDown(PointerButton::Right));
    EXPECT_FALSE(Input::GetMouseButtonDown(PointerButton::Left));
}

TEST_F(WindowInputTest, TheWheelScrollsAtThePointersPlaceInTheEnginesSense) {
    struct Case {
        const char* name;
        SDL_Event wheel;
        Vector2 delta;
    };
    const std::vector<Case> cases = {
        {"towards the user", Wheel(-3), {0, -3}},
        {"away", Wheel(1.5f), {0, 1.5f}},
        {"a flipped wheel reports the other way", Wheel(-2, SDL_MOUSEWHEEL_FLIPPED), {0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        vela::player::WindowInput input(1.0);
        // The middle of the screen, where the y axis may point either way: 1920 - 960 is 960
        // again. The wheel event that follows sends this motion on without a Flush.
        input.Handle(Motion(540, 960));
        input.Handle(c.wheel);
        NextFrame();
        EXPECT_EQ(Input::mousePosition(), (Vector2{540, 960})) << "the motion before the wheel comes first";
        // The scroll is a step of its own, one frame after the motion, so it acts at the place the
        // pointer has reached.
        NextFrame();
        EXPECT_EQ(Input::mouseScrollDelta(), c.delta);
        TearDown();
    }
}

TEST_F(WindowInputTest, KeysAndTyping) {
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        KeyCode down;      // a key that goes down in the next frame (None: none of the checked)
        std::string typed; // the next frame's inputString
    };
    // Two channels are checked: keys that go down and characters typed. A repeated Backspace adds
    // a second "\b" in the same frame, while a repeated Escape does nothing. In the text row the
    // two bytes of the accented letter stay together and only the byte 0x01 is dropped. The letter
    // key must not type by itself, or "a" would arrive twice.
    const std::vector<Case> cases = {
        {"Escape", {Key(SDLK_ESCAPE)}, KeyCode::Escape, ""},
        {"Back is Escape", {Key(SDLK_AC_BACK)}, KeyCode::Escape, ""},
        {"a held Escape presses once", {Key(SDLK_ESCAPE, true)}, KeyCode::None, ""},
        {"Backspace deletes, held too", {Key(SDLK_BACKSPACE), Key(SDLK_BACKSPACE, true)}, KeyCode::Backspace, "\b\b"},
        {"Return submits", {Key(SDLK_RETURN)}, KeyCode::Return, "\n"},
        {"the keypad's Enter is Return", {Key(SDLK_KP_ENTER)}, KeyCode::Return, "\n"},
        {"typed text, without control bytes", {Text("h\xc3\xa9\x01!")}, KeyCode::None, "h\xc3\xa9!"},
        {"a letter key types through text, not as a key", {Key(SDLK_a), Text("a")}, KeyCode::None, "a"},
    };
    const KeyCode checked[] = {KeyCode::Escape, KeyCode::Backspace, KeyCode::Return};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        vela::player::WindowInput input(1.0);
        for (const auto& e : c.events) EXPECT_TRUE(input.Handle(e));
        NextFrame();
        // Checks all three keys in each row, so a key that goes down beside the expected one fails
        // too.
        for (KeyCode k : checked) EXPECT_EQ(Input::GetKeyDown(k), k == c.down) << static_cast<int>(k);
        EXPECT_EQ(Input::inputString(), c.typed);
        TearDown();
    }
}

// False tells the caller that the event is still its own to handle, as with closing the window.
TEST_F(WindowInputTest, WindowEventsAreNotInput) {
    vela::player::WindowInput input(1.0);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    EXPECT_FALSE(input.Handle(e));
    e.type = SDL_QUIT;
    EXPECT_FALSE(input.Handle(e));
}

} // namespace

#else
// Keeps the suite's name in a build without the window, where it shows up as skipped.
TEST(WindowInputTest, NeedsAPlayerBuiltWithSdl2) { GTEST_SKIP() << "SDL2 was not found at configure time: no window to test"; }
#endif
