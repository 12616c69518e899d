#pragma once
// Input read from a script, one step per line, each at a frame. The steps go
// through the injected input (Input.h), so the event system hit-tests them as
// it would a finger: a click on something covered by another object reaches
// the one on top.
//
//   # comments and blank lines are skipped
//   at 120 click Scene/UICanvas/Panel/Btn   the centre of that object (a path from a scene root)
//   at 130 click 540,960                    a screen point
//   at 140 key Escape                       Escape, Return, Space, Tab, Backspace, Delete, arrows
//   at 150 drag 100,100 100,600 20          press, 20 frames of moves, release
//   at 160 scroll 540,960 0,-3              the wheel over a point
//   at 170 type hello world                 text typed (the rest of the line)
//
// Points are screen pixels from the top-left corner, as in a screenshot and
// the UI dump. A step happens in the frame it names: it is queued in the
// frame before. Lines must come in frame order.
#include "engine/core/Math.h"
#include "engine/ui/Input.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class InputScript {
public:
    enum class Kind { ClickObject, ClickPoint, Key, Drag, Scroll, Type };
    struct Step {
        int line = 0;
        int64_t frame = 0;
        Kind kind = Kind::ClickPoint;
        std::string path;        // ClickObject; the text for Type
        Vector2 from, to;        // points (to: Drag's end, Scroll's delta)
        int frames = 0;          // Drag
        KeyCode key = KeyCode::None;
    };

    // Throws FormatException "NAME:LINE: what is wrong" on the first bad line.
    // Scripts over 1 MiB are refused.
    static InputScript Parse(const std::string& text, const std::string& name = "input");
    // Reads and parses a file (IOError when it cannot be read).
    static InputScript Load(const std::string& path);

    const std::vector<Step>& steps() const { return m_steps; }

    // Queues every step due in the next frame (and any overdue one). Call it
    // before the first frame and then once per frame, from a layout-phase
    // frame hook, so that each step lands in the frame it names.
    void QueueDue();
    bool finished() const { return m_next >= m_steps.size(); }

    // One step, at once (it reaches the next frame).
    static void Queue(const Step& step);

private:
    std::vector<Step> m_steps;
    size_t m_next = 0;
};

} // namespace engine
