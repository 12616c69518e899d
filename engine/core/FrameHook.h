#pragma once
// A frame hook held as a handle: the hook runs in its phase of every frame
// while the handle lives and is removed when the handle is dropped (destroyed,
// reset or assigned over), so an object that owns one cannot leave it running
// after its end.
//
//   class Overlay {
//       engine::FrameHook m_Refresh{engine::FramePhase::Layout, [this] { Refresh(); }};
//   };
//
// Move-only; an empty handle (made by default, or moved from) removes nothing.
// Main thread only, like Engine::AddFrameHook, which it wraps. Engine::Reset
// removes every hook; a handle that outlives it then removes nothing (hook ids
// are never reused).
#include "engine/core/Engine.h"

#include <functional>

namespace engine {

class FrameHook {
public:
    FrameHook() = default;
    FrameHook(FramePhase phase, std::function<void()> hook);
    ~FrameHook() { Reset(); }
    FrameHook(FrameHook&& other) noexcept;
    FrameHook& operator=(FrameHook&& other) noexcept;
    FrameHook(const FrameHook&) = delete;
    FrameHook& operator=(const FrameHook&) = delete;

    // Removes the hook now (nothing when empty).
    void Reset();
    // True while the hook is registered.
    bool IsActive() const;
    explicit operator bool() const { return IsActive(); }

private:
    int m_id = 0; // 0: empty (Engine's ids start at 1)
};

} // namespace engine
