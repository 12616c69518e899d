#include "engine/ui/Input.h"

#include "engine/core/Time.h"

#include <algorithm>
#include <map>

namespace engine {

namespace {

struct PointerStep {
    Vector2 position;
    int pressMask = 0;   // buttons that go down
    int releaseMask = 0; // buttons that go up
    Vector2 scroll;
};

struct InputState {
    std::vector<std::pair<KeyCode, int64_t>> keyDowns; // key, frame it goes down
    std::map<int64_t, PointerStep> steps;               // by frame
    int64_t lastStepFrame = 0;
    std::map<int64_t, std::string> typed;

    // Pointer state as of the last frame that was evaluated.
    int64_t evaluatedFrame = -1;
    Vector2 position;
    int heldMask = 0;
};

int64_t Now() { return Time::frameCount(); }

InputState& S() {
    static InputState s;
    // The frame counter only goes back when the engine is reset: injected
    // input of the old frames must not replay.
    static int64_t lastSeen = 0;
    if (Now() < lastSeen) s = InputState{};
    lastSeen = Now();
    return s;
}
// The first frame that input injected now can reach: the next one.
int64_t NextFrame() { return Now() + 1; }

int Bit(PointerButton b) { return 1 << static_cast<int>(b); }

// Brings the held buttons and position up to the current frame.
void Evaluate() {
    auto& s = S();
    const int64_t now = Now();
    if (s.evaluatedFrame == now) return;
    for (auto it = s.steps.begin(); it != s.steps.end() && it->first <= now;) {
        // Steps of past frames are applied in order; a step of this frame is
        // applied too (its press and release flags are read separately).
        s.position = it->second.position;
        s.heldMask |= it->second.pressMask;
        s.heldMask &= ~it->second.releaseMask;
        if (it->first < now) it = s.steps.erase(it);
        else ++it;
    }
    for (auto it = s.typed.begin(); it != s.typed.end() && it->first < now;) it = s.typed.erase(it);
    s.evaluatedFrame = now;
}

const PointerStep* StepNow() {
    Evaluate();
    auto it = S().steps.find(Now());
    return it == S().steps.end() ? nullptr : &it->second;
}

void Queue(PointerStep step) {
    auto& s = S();
    int64_t frame = std::max(NextFrame(), s.lastStepFrame + 1);
    s.steps[frame] = step;
    s.lastStepFrame = frame;
}

} // namespace

bool Input::GetKeyDown(KeyCode key) {
    auto& k = S().keyDowns;
    return std::any_of(k.begin(), k.end(), [&](auto& e) { return e.first == key && e.second == Now(); });
}

bool Input::GetKey(KeyCode key) { return GetKeyDown(key); }

bool Input::GetKeyUp(KeyCode key) {
    auto& k = S().keyDowns;
    return std::any_of(k.begin(), k.end(), [&](auto& e) { return e.first == key && e.second + 1 == Now(); });
}

void Input::SimulateKeyDown(KeyCode key) {
    auto& k = S().keyDowns;
    k.erase(std::remove_if(k.begin(), k.end(), [](auto& e) { return e.second + 1 < Now(); }), k.end());
    k.emplace_back(key, NextFrame());
}

Vector2 Input::mousePosition() {
    Evaluate();
    return S().position;
}

bool Input::GetMouseButtonDown(PointerButton button) {
    auto* step = StepNow();
    return step && (step->pressMask & Bit(button));
}

bool Input::GetMouseButton(PointerButton button) {
    Evaluate();
    // A click presses and releases in one frame: the button counts as held in it.
    auto* step = StepNow();
    return (S().heldMask & Bit(button)) || (step && (step->pressMask & Bit(button)));
}

bool Input::GetMouseButtonUp(PointerButton button) {
    auto* step = StepNow();
    return step && (step->releaseMask & Bit(button));
}

Vector2 Input::mouseScrollDelta() {
    auto* step = StepNow();
    return step ? step->scroll : Vector2{};
}

std::string Input::inputString() {
    Evaluate();
    auto it = S().typed.find(Now());
    return it == S().typed.end() ? std::string() : it->second;
}

void Input::SimulateClick(Vector2 point, PointerButton button) {
    Queue({point, Bit(button), Bit(button), {}});
}

void Input::SimulateDrag(const std::vector<Vector2>& path, PointerButton button) {
    if (path.empty()) return;
    Queue({path.front(), Bit(button), 0, {}});
    for (size_t i = 1; i < path.size(); ++i) Queue({path[i], 0, 0, {}});
    Queue({path.back(), 0, Bit(button), {}});
}

void Input::SimulateScroll(Vector2 point, Vector2 delta) { Queue({point, 0, 0, delta}); }
void Input::SimulatePointerDown(Vector2 point, PointerButton button) { Queue({point, Bit(button), 0, {}}); }
void Input::SimulatePointerUp(Vector2 point, PointerButton button) { Queue({point, 0, Bit(button), {}}); }
void Input::SimulatePointerMove(Vector2 point) { Queue({point, 0, 0, {}}); }

void Input::SimulateTextInput(const std::string& text) { S().typed[NextFrame()] += text; }

bool Input::hasPendingPointerInput() {
    Evaluate();
    return S().lastStepFrame > Now();
}

void Input::ResetSimulation() { S() = InputState{}; }

} // namespace engine
