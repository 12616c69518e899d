#pragma once
// The frame loop. Tick() runs one frame, in this order:
//   1. advance time (the clock is read once), then FramePhase::Audio hooks
//      (the mixer plays the unscaled frame time of every playing source)
//   2. work posted to MainThreadQueue, then FramePhase::Network hooks (poll
//      network transfers)
//   3. FramePhase::Input hooks (queued keys and pointer events)
//   4. Start of components that have not started
//   5. Update
//   6. resume frame tasks whose wait is over
//   7. LateUpdate
//   8. FramePhase::Layout hooks (dirty layouts, post-layout, graphics)
//   9. deferred destruction, then a pending scene load
//  10. FramePhase::EndOfFrame hooks (what must see the whole frame's work,
//      such as writing out the lines the frame logged)
// Tests switch to a manual clock and step frames with RunFrames/RunUntil; on
// it, file work (FileWorkers) ends before the next frame starts.
// Main thread only (checked in debug builds): the frames, the frame hooks,
// Reset. The engine's threads end with ShutdownThreads (ThreadShutdown.h).
#include "engine/core/Clock.h"
#include "engine/core/detail/SnapshotBuffer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace engine {

class GameObject;
class Component;
class Object;
namespace detail { struct FrameTaskState; }

enum class FramePhase { Audio, Network, Input, Layout, EndOfFrame };

class Engine {
public:
    static Engine& Instance();

    // Switches to a manual clock (time moves only through RunFrames/Advance).
    ManualClock& UseManualClock();
    void UseRealClock();
    bool usesManualClock() const { return m_manualClock != nullptr; }

    void Tick();
    // Manual clock: advances it by dt before each frame. Real clock: runs
    // frames back to back.
    void RunFrames(int frames, double dt = 1.0 / 60.0);
    // Runs frames until pred() is true (checked before each frame and after
    // the last); false when maxFrames ran out first.
    bool RunUntil(const std::function<bool()>& pred, double dt = 1.0 / 60.0, int maxFrames = 100000);

    struct RunLimits {
        std::optional<int64_t> frames;
        std::optional<double> seconds;
        bool unpaced = false; // frames back to back, whatever the target frame rate
    };
    // Real-time loop paced to Application::targetFrameRate (no pacing when it
    // is <= 0) until Application::Quit, or a limit is reached.
    void Run(const RunLimits& limits);
    // The longest frame of the last Run, in seconds of real time.
    double longestFrameSeconds() const { return m_longestFrame; }
    // Every frame of the last Run, in order: the main thread's time in Tick,
    // in milliseconds of real time (pacing sleeps not included).
    const std::vector<float>& frameMilliseconds() const { return m_frameMilliseconds; }

    int AddFrameHook(FramePhase phase, std::function<void()> hook);
    void RemoveFrameHook(int id);
    // False once the hook is removed, also by Reset.
    bool HasFrameHook(int id) const { return m_hooks.count(id) != 0; }

    // Scene roots in creation order.
    const std::vector<std::shared_ptr<GameObject>>& rootObjects() const { return m_roots; }

    // Destroys everything (every object, task and hook). For tests and shutdown.
    void Reset();

    bool inFrame() const { return m_inFrame; }
    // Seconds on the engine's clock since start (read live, not once per frame).
    double RealtimeSinceStartup() const;

private:
    Engine();
    friend class GameObject;
    friend class Component;
    friend class Object;
    friend class Transform;
    friend class Behaviour;
    friend class SceneManager;
    friend class Application;
    friend struct detail::FrameTaskState;

    void AddRoot(const std::shared_ptr<GameObject>& go);
    void RemoveRoot(const GameObject* go);
    void QueueStart(Component* c);
    void AddObject(const std::shared_ptr<GameObject>& go);
    void RemoveObject(const GameObject* go);
    void AddToUpdateList(Component* c);
    void RemoveFromUpdateList(Component* c);
    void QueueDestroy(const std::shared_ptr<Object>& o);
    void AddTask(const std::shared_ptr<detail::FrameTaskState>& task);
    void RunHooks(FramePhase phase);
    void RunStartPhase();
    void RunUpdatePhase(bool late);
    void RunTaskPhase();
    void RunDestroyPhase();
    void CompactUpdateList();

    std::unique_ptr<Clock> m_realClock;
    ManualClock* m_manualClock = nullptr;
    std::unique_ptr<ManualClock> m_manualClockOwned;
    const Clock* m_clock = nullptr;
    double m_lastNow = 0;
    double m_startNow = 0;

    std::vector<std::shared_ptr<GameObject>> m_roots;
    std::unordered_map<const GameObject*, std::shared_ptr<GameObject>> m_objects; // the scene owns every object
    std::vector<std::weak_ptr<Component>> m_startQueue;
    std::vector<Component*> m_updateList;
    bool m_updateListHoles = false;
    int m_iterating = 0;
    std::vector<std::shared_ptr<Object>> m_destroyQueue;
    std::vector<std::shared_ptr<detail::FrameTaskState>> m_tasks;
    std::map<int, std::pair<FramePhase, std::function<void()>>> m_hooks;
    detail::SnapshotBuffer<int> m_hookWalk; // the ids of the phase's hooks, kept from frame to frame
    int m_nextHookId = 1;
    bool m_inFrame = false;
    std::function<void()> m_pendingSceneLoad;
    double m_longestFrame = 0;
    std::vector<float> m_frameMilliseconds;
};

} // namespace engine
