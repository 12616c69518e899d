/*
 * Drives the player frame by frame: reads the clock, then runs hooks, queued callbacks, component
 * starts, updates, frame tasks, late updates and destruction in one fixed order. Components pass
 * from the start queue to the update list, and tasks stay in a list polled once a frame. Code
 * called from a phase may add or remove entries in the very list being walked, so the phases work
 * on moved-out queues, id snapshots or a size taken beforehand, and removal from the update list
 * leaves a hole until the destroy phase.
 */
#include "engine/core/Engine.h"

#include "engine/core/Application.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Component.h"
#include "engine/core/FileWorkers.h"
#include "engine/core/FrameTask.h"
#include "engine/core/GameObject.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Thread.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/detail/SafeCall.h"

#include <algorithm>
#include <thread>

namespace engine {

Engine& Engine::Instance() {
    static Engine* engine = new Engine(); // never destroyed: objects may outlive static destructors
    return *engine;
}

Engine::Engine() : m_realClock(std::make_unique<RealClock>()) {
    m_clock = m_realClock.get();
    m_lastNow = m_startNow = m_clock->Now();
}

// A second call keeps the existing manual clock and its reading but makes that reading the new
// time zero. The returned reference is valid until UseRealClock, which frees the clock.
ManualClock& Engine::UseManualClock() {
    if (!m_manualClock) {
        m_manualClockOwned = std::make_unique<ManualClock>();
        m_manualClock = m_manualClockOwned.get();
        m_manualClock->Set(0);
    }
    m_clock = m_manualClock;
    m_lastNow = m_startNow = m_clock->Now();
    Time::state().unscaledTime = Time::state().time = 0;
    return *m_manualClock;
}

void Engine::UseRealClock() {
    // The pointer is switched before the manual clock is freed, so m_clock never dangles.
    m_clock = m_realClock.get();
    m_manualClock = nullptr;
    m_manualClockOwned.reset();
    m_lastNow = m_startNow = m_clock->Now();
}

// Reads the clock anew on each call, so on the real clock it moves on within a frame, unlike
// Time's unscaledTime, which Tick sets once. Switching clocks and Reset restart it from zero.
double Engine::RealtimeSinceStartup() const { return m_clock->Now() - m_startNow; }

void Engine::Tick() {
    VELA_ASSERT_MAIN_THREAD("Engine::Tick");
    // On the manual clock file work takes no time: what was handed to the
    // file workers has ended before the next frame, so steps stay exact.
    if (m_manualClock) FileWorkers::WaitIdle();
    m_inFrame = true;
    double now = m_clock->Now();
    // A manual clock can be set backwards; such a frame counts as zero seconds long.
    double udt = std::max(0.0, now - m_lastNow);
    m_lastNow = now;
    auto& t = Time::state();
    t.frameCount++;
    t.unscaledDeltaTime = udt;
    t.unscaledTime = now - m_startNow;
    // The cap applies before the scale: with maximumDeltaTime 0.1 and timeScale 2, a frame of 0.5
    // s gives a deltaTime of 0.2, while unscaledDeltaTime stays 0.5.
    t.deltaTime = std::min(udt, t.maximumDeltaTime) * t.timeScale;
    t.time += t.deltaTime;
    RunHooks(FramePhase::Audio);

    MainThreadQueue::RunPending();
    RunHooks(FramePhase::Network);
    RunHooks(FramePhase::Input);
    RunStartPhase();
    RunUpdatePhase(false);
    RunTaskPhase();
    RunUpdatePhase(true);
    RunHooks(FramePhase::Layout);
    RunDestroyPhase();
    if (m_pendingSceneLoad) {
        // Taken out and cleared before the call, so a load requested while this one runs is kept
        // for the next frame. The second destroy phase finishes what the load itself queued for
        // destruction.
        auto load = std::move(m_pendingSceneLoad);
        m_pendingSceneLoad = nullptr;
        load();
        RunDestroyPhase();
    }
    RunHooks(FramePhase::EndOfFrame);
    m_inFrame = false;
}

void Engine::RunFrames(int frames, double dt) {
    for (int i = 0; i < frames; ++i) {
        if (m_manualClock) m_manualClock->Advance(dt);
        Tick();
    }
}

// The predicate is tested before each frame and once more after the last, so maxFrames 0 still
// tests it once and runs no frame. dt matters only on the manual clock.
bool Engine::RunUntil(const std::function<bool()>& pred, double dt, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (pred()) return true;
        RunFrames(1, dt);
    }
    return pred();
}

void Engine::Run(const RunLimits& limits) {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    auto next = start;
    int64_t frames = 0;
    m_longestFrame = 0;
    m_frameMilliseconds.clear();
    while (!Application::quitRequested()) {
        if (limits.frames && frames >= *limits.frames) break;
        // Measured on the steady clock even when the manual clock drives the frames, so this limit
        // is in real seconds.
        if (limits.seconds && std::chrono::duration<double>(clock::now() - start).count() >= *limits.seconds) break;
        int fps = limits.unpaced ? 0 : Application::targetFrameRate();
        if (m_manualClock) m_manualClock->Advance(fps > 0 ? 1.0 / fps : 1.0 / 60.0);
        const auto frameStart = clock::now();
        Tick();
        const double frameSeconds = std::chrono::duration<double>(clock::now() - frameStart).count();
        m_longestFrame = std::max(m_longestFrame, frameSeconds);
        m_frameMilliseconds.push_back(static_cast<float>(frameSeconds * 1000));
        ++frames;
        if (fps > 0 && !m_manualClock) {
            // The deadline moves on from the previous deadline, not from the end of the sleep, so
            // small oversleeps do not add up. At 50 fps, a first frame that ends at 30 ms has
            // missed its 20 ms deadline; `next` becomes 30, and the following frame is paced to
            // 50.
            next += std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / fps));
            auto now = clock::now();
            if (next > now) std::this_thread::sleep_until(next);
            else next = now; // a long frame: do not try to catch up
        }
    }
}

int Engine::AddFrameHook(FramePhase phase, std::function<void()> hook) {
    VELA_ASSERT_MAIN_THREAD("Engine::AddFrameHook");
    int id = m_nextHookId++;
    m_hooks.emplace(id, std::make_pair(phase, std::move(hook)));
    return id;
}

void Engine::RemoveFrameHook(int id) {
    VELA_ASSERT_MAIN_THREAD("Engine::RemoveFrameHook");
    m_hooks.erase(id);
}

void Engine::RunHooks(FramePhase phase) {
    // Only ids are collected, so hooks may add and remove hooks while the phase runs; one added to
    // this phase meanwhile first runs the next time the phase does.
    auto ids = m_hookWalk.TakeWith([&](std::vector<int>& into) {
        for (auto& [id, h] : m_hooks)
            if (h.first == phase) into.push_back(id);
    });
    for (int id : ids) {
        auto it = m_hooks.find(id);
        if (it == m_hooks.end()) continue; // removed by an earlier hook
        // A copy, so that a hook that removes itself does not destroy the function it is
        // executing.
        auto hook = it->second.second;
        detail::SafeCall(hook, "frame hook");
    }
}

void Engine::AddObject(const std::shared_ptr<GameObject>& go) { m_objects.emplace(go.get(), go); }

void Engine::RemoveObject(const GameObject* go) { m_objects.erase(go); }

void Engine::AddRoot(const std::shared_ptr<GameObject>& go) {
    if (std::find(m_roots.begin(), m_roots.end(), go) == m_roots.end()) m_roots.push_back(go);
}

void Engine::RemoveRoot(const GameObject* go) {
    m_roots.erase(std::remove_if(m_roots.begin(), m_roots.end(), [&](auto& r) { return r.get() == go; }), m_roots.end());
}

// The queue does not keep the component alive: one released before the start phase is skipped
// there.
void Engine::QueueStart(Component* c) {
    c->m_startQueued = true;
    m_startQueue.push_back(std::static_pointer_cast<Component>(c->shared_from_this()));
}

void Engine::RunStartPhase() {
    // Components enabled during a Start are started in the same phase.
    while (!m_startQueue.empty()) {
        auto queue = std::move(m_startQueue);
        m_startQueue.clear();
        for (auto& weak : queue) {
            auto c = weak.lock();
            if (!c) continue;
            c->m_startQueued = false;
            // A component disabled before its turn is dropped unstarted, with m_startQueued
            // already cleared so that it can be queued again.
            if (!c->IsAlive() || c->m_started || !c->m_enabledNotified) continue;
            c->m_started = true;
            detail::SafeCall([&] { c->Start(); }, "Start");
            // Start may have destroyed the component, hence the second check. One that only
            // disabled itself still gets its slot, and RunUpdatePhase passes over it while
            // m_enabledNotified is false.
            if (c->IsAlive() && c->m_updateIndex < 0) AddToUpdateList(c.get());
        }
    }
}

void Engine::AddToUpdateList(Component* c) {
    c->m_updateIndex = static_cast<int>(m_updateList.size());
    m_updateList.push_back(c);
}

// Leaves a null slot instead of erasing, because RunUpdatePhase may be walking the list by index.
// The list holds raw pointers, so a component must be taken off it before it is freed.
void Engine::RemoveFromUpdateList(Component* c) {
    if (c->m_updateIndex < 0) return;
    m_updateList[static_cast<size_t>(c->m_updateIndex)] = nullptr;
    c->m_updateIndex = -1;
    m_updateListHoles = true;
}

// Closes the holes and keeps the order: [A, null, C] becomes [A, C], and C's m_updateIndex goes
// from 2 to 1. It must not run during an update pass, whose indexes it would shift.
void Engine::CompactUpdateList() {
    if (!m_updateListHoles) return;
    size_t w = 0;
    for (size_t r = 0; r < m_updateList.size(); ++r) {
        Component* c = m_updateList[r];
        if (!c) continue;
        c->m_updateIndex = static_cast<int>(w);
        m_updateList[w++] = c;
    }
    m_updateList.resize(w);
    m_updateListHoles = false;
}

void Engine::RunUpdatePhase(bool late) {
    const size_t n = m_updateList.size(); // components started during the pass wait a frame
    for (size_t i = 0; i < n; ++i) {
        Component* c = m_updateList[i];
        if (!c || !c->m_enabledNotified || !c->IsAlive()) continue;
        // Held for the call: the component may destroy its own object at once.
        const std::shared_ptr<Object> keep = c->shared_from_this();
        if (late) detail::SafeCall([&] { c->LateUpdate(); }, "LateUpdate");
        else detail::SafeCall([&] { c->Update(); }, "Update");
    }
}

void Engine::AddTask(const std::shared_ptr<detail::FrameTaskState>& task) { m_tasks.push_back(task); }

void Engine::RunTaskPhase() {
    const int64_t frame = Time::frameCount();
    const size_t n = m_tasks.size(); // tasks started in this phase wait at least a frame
    for (size_t i = 0; i < n; ++i) {
        detail::FrameTaskState* s = m_tasks[i].get();
        // A task is polled only if it has a wait condition, and not in the frame it suspended in:
        // one that suspended in frame 10 is first checked in frame 11.
        if (s->done || !s->ready || s->running || s->suspendFrame >= frame) continue;
        if (s->host && !s->host->IsAlive()) continue; // a destroyed host's tasks never resume
        bool ready = false;
        try {
            ready = s->ready();
        } catch (const std::exception& e) {
            Debug::LogError(std::string("frame task wait condition threw: ") + e.what());
            s->Destroy();
            continue;
        }
        if (!ready) continue;
        auto keep = m_tasks[i]; // the task may stop itself or start others
        // ... or destroy its host at once, which must outlive the step.
        const std::shared_ptr<Object> keepHost = s->host ? s->host->shared_from_this() : nullptr;
        // Cleared before the step, because the task's next wait installs a new condition during
        // resume(); clearing it afterwards would wipe that one and the task would never be polled
        // again.
        s->ready = nullptr;
        auto at = s->resumePoint;
        s->running = true;
        at.resume();
        s->running = false;
        // The task has now suspended or ended, so a stop requested during its own step can be
        // carried out.
        if (s->done || s->stopRequested) s->Destroy();
    }
    m_tasks.erase(std::remove_if(m_tasks.begin(), m_tasks.end(), [](auto& s) { return s->done; }), m_tasks.end());
}

void Engine::QueueDestroy(const std::shared_ptr<Object>& o) { m_destroyQueue.push_back(o); }

// FinishDestroy may queue further objects; the outer loop goes on until none are left, so they
// finish in the same phase.
void Engine::RunDestroyPhase() {
    while (!m_destroyQueue.empty()) {
        auto queue = std::move(m_destroyQueue);
        m_destroyQueue.clear();
        for (auto& o : queue) {
            if (o->m_destroyFinished) continue;
            // Set before the call, so an object queued twice, or again from its own FinishDestroy,
            // finishes once.
            o->m_destroyFinished = true;
            o->FinishDestroy();
        }
    }
    // No update pass is running at this point of the frame, so slots can move.
    CompactUpdateList();
}

void Engine::Reset() {
    VELA_ASSERT_MAIN_THREAD("Engine::Reset");
    // Walks copies, since destroying an object may take it out of the originals. Roots go first,
    // then whatever is still registered.
    auto roots = m_roots;
    for (auto& r : roots) Object::DestroyImmediate(r);
    auto objects = m_objects;
    for (auto& [p, go] : objects) Object::DestroyImmediate(go);
    m_objects.clear();
    m_roots.clear();
    m_destroyQueue.clear();
    m_startQueue.clear();
    for (auto& t : m_tasks) t->Destroy();
    m_tasks.clear();
    // m_nextHookId is not rewound, so an id handed out before the reset cannot remove a hook added
    // after it.
    m_hooks.clear();
    CompactUpdateList();
    m_pendingSceneLoad = nullptr;
    Time::state() = Time::State{};
    m_lastNow = m_startNow = m_clock->Now();
}

} // namespace engine
