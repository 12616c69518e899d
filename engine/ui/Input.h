#pragma once
// Keys, pointer and typed text, frame by frame. The player is headless, so
// all input is injected: each Simulate call takes effect from the next frame
// on (the next Tick, or the next frame when called inside one), and the
// queries answer for the frame being run.
//
//   SimulateKeyDown(k)        k goes down in the next frame and up in the one after
//   SimulateClick(p)          the pointer moves to p, presses and releases, in one frame
//   SimulateDrag(path)        presses at path[0] in the first frame, moves to
//                             path[i] in frame i, releases at the last point one
//                             frame after the last move
//   SimulateScroll(p, delta)  the wheel turns by delta over p, in one frame
//   SimulatePointerDown/Up/Move(p)  single steps, one frame each
//   SimulateTextInput(s)      s is typed in the next frame (inputString)
// Pointer steps are queued: each takes the next frame that no earlier step has.
// The event system turns the pointer into UI events (EventSystem.h).
#include "engine/core/Math.h"

#include <string>
#include <vector>

namespace engine {

enum class KeyCode { None = 0, Backspace, Tab, Return, Escape, Space, Delete, UpArrow, DownArrow, RightArrow, LeftArrow };

enum class PointerButton { Left = 0, Right = 1, Middle = 2 };

class Input {
public:
    static bool GetKeyDown(KeyCode key);
    static bool GetKey(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static void SimulateKeyDown(KeyCode key);

    // Pointer state in this frame.
    static Vector2 mousePosition();
    static bool GetMouseButtonDown(PointerButton button);
    static bool GetMouseButton(PointerButton button);
    static bool GetMouseButtonUp(PointerButton button);
    static Vector2 mouseScrollDelta();
    // Text typed in this frame ("\b" is a backspace, "\n" a return).
    static std::string inputString();

    static void SimulateClick(Vector2 point, PointerButton button = PointerButton::Left);
    static void SimulateDrag(const std::vector<Vector2>& path, PointerButton button = PointerButton::Left);
    static void SimulateScroll(Vector2 point, Vector2 delta);
    static void SimulatePointerDown(Vector2 point, PointerButton button = PointerButton::Left);
    static void SimulatePointerUp(Vector2 point, PointerButton button = PointerButton::Left);
    static void SimulatePointerMove(Vector2 point);
    static void SimulateTextInput(const std::string& text);

    // Frames that still have injected pointer steps ahead of them.
    static bool hasPendingPointerInput();
    // Forgets every injected input.
    static void ResetSimulation();
};

} // namespace engine
