/*
 * Keeps one Engine hook id per handle: construction registers the hook, a move passes the id on
 * and leaves 0 behind.
 */
#include "engine/core/FrameHook.h"

#include <utility>

namespace engine {

FrameHook::FrameHook(FramePhase phase, std::function<void()> hook)
    : m_id(Engine::Instance().AddFrameHook(phase, std::move(hook))) {}

FrameHook::FrameHook(FrameHook&& other) noexcept : m_id(std::exchange(other.m_id, 0)) {}

FrameHook& FrameHook::operator=(FrameHook&& other) noexcept {
    if (this != &other) {
        // Drop the current hook first; overwriting its id would leave it registered without an
        // owner.
        Reset();
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void FrameHook::Reset() {
    if (m_id == 0) return;
    Engine::Instance().RemoveFrameHook(std::exchange(m_id, 0));
}

bool FrameHook::IsActive() const { return m_id != 0 && Engine::Instance().HasFrameHook(m_id); }

} // namespace engine
