/*
 * Starts, tracks and stops the coroutine tasks a component hosts. Each task's state is shared
 * between the list here and the Engine's, whose task phase resumes it in later frames. A coroutine
 * must not be destroyed while it executes, so a stop that comes from inside a running step only
 * sets flags, and whoever resumed the task destroys it once the step returns.
 */
#include "engine/core/Behaviour.h"

#include "engine/core/Engine.h"
#include "engine/core/Thread.h"

#include <algorithm>

namespace engine {

Behaviour::~Behaviour() { StopAllFrameTasks(); }

void Behaviour::SetEnabled(bool enabled) {
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    RefreshEnabledState();
}

FrameTaskHandle Behaviour::StartFrameTask(FrameTask task) {
    VELA_ASSERT_MAIN_THREAD("Behaviour::StartFrameTask");
    if (!IsAlive() || !task.valid()) return {};
    auto h = task.Release();
    auto state = std::make_shared<detail::FrameTaskState>();
    state->root = h;
    state->host = this;
    h.promise().state = state.get();
    // Forget tasks that have ended so that the list stays short.
    m_tasks.erase(std::remove_if(m_tasks.begin(), m_tasks.end(), [](auto& s) { return s->done; }), m_tasks.end());
    m_tasks.push_back(state);
    Engine::Instance().AddTask(state);
    // Marks the first step, in which the task may stop itself or its host: the stop then only sets
    // flags, and the check after resume() does the destroying, through the local `state` alone.
    state->running = true;
    h.resume();
    state->running = false;
    if (state->done || state->stopRequested) state->Destroy();
    return FrameTaskHandle(state);
}

void Behaviour::StopFrameTask(const FrameTaskHandle& handle) {
    auto state = handle.m_state.lock();
    if (!state || state->host != this || state->done) return;
    if (state->running) {
        state->stopRequested = true; // destroyed once it suspends
        state->done = true;
    } else {
        state->Destroy();
    }
}

void Behaviour::StopAllFrameTasks() {
    // Moved out before any task is destroyed, so a local destructor in a task that calls back into
    // this object does not change the list being walked.
    auto tasks = std::move(m_tasks);
    m_tasks.clear();
    for (auto& s : tasks) {
        s->host = nullptr;
        if (s->running) {
            s->stopRequested = true;
            s->done = true;
        } else {
            s->Destroy();
        }
    }
}

int Behaviour::runningFrameTaskCount() const {
    return static_cast<int>(std::count_if(m_tasks.begin(), m_tasks.end(), [](auto& s) { return !s->done; }));
}

void Behaviour::FinishDestroy() {
    Component::FinishDestroy();
    StopAllFrameTasks();
}

} // namespace engine
