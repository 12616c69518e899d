#include "framework/core/Scheduler.h"

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "framework/core/ClassObjectPool.h"
#include "framework/core/ObjectPool.h"
#include "framework/core/RingQueue.h"
#include "framework/core/SchedulerBehaviour.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

// Timers sit in two binary min-heaps by due time (ties by id, so equal due
// times run in the order the tasks were made) and know their heap index, so
// cancelling is logarithmic and a frame only touches the tasks that are due.
// Task objects are pooled.

namespace vela {

struct Scheduler::Task {
    int32_t id = 0;
    Callback action;
    int32_t repeat = 0;       // runs left; 0 = without limit
    float interval = 0;       // seconds between runs; 0 = not periodic by time
    float time = 0;           // due time on the task's clock (heap tasks only)
    bool ignoreTimeScale = false;
    bool destroyed = false;   // unregistered; waits to be recycled
    int32_t position = -1;    // index in its heap, -1 when in none
    // Chains of the two registration indexes, which run through the tasks.
    Task* nextById = nullptr;
    Task* nextByAction = nullptr;

    bool running() const;
    void Run(State& s);

    // Ids are unique, so two tasks are never equal: equal due times keep the
    // order in which the tasks were made.
    friend bool operator<(const Task& a, const Task& b) {
        return a.time < b.time || (a.time == b.time && a.id < b.id);
    }
    friend bool operator>(const Task& a, const Task& b) {
        return a.time > b.time || (a.time == b.time && a.id > b.id);
    }
};

namespace {

// Ids are handed out one after another: their low bits put neighbouring ids
// in neighbouring buckets.
struct IdHash {
    size_t operator()(int32_t id) const { return static_cast<uint32_t>(id); }
};

// Spreads a callback's hash over the low bits, which pick its bucket.
struct CallbackHash {
    size_t operator()(const Scheduler::Callback& callback) const {
        const uint64_t h = static_cast<uint64_t>(std::hash<Scheduler::Callback>()(callback)) * 0x9E3779B97F4A7C15ULL;
        return static_cast<size_t>(h ^ (h >> 32));
    }
};

} // namespace

struct Scheduler::State {
    // A heap slot keeps the task's order keys beside it, so that sifting
    // compares within the array instead of reaching into every task.
    struct HeapEntry {
        float time;
        int32_t id;
        Task* task;
        // The order of Task's operator<.
        friend bool operator<(const HeapEntry& a, const HeapEntry& b) {
            return a.time < b.time || (a.time == b.time && a.id < b.id);
        }
    };
    using Heap = std::vector<HeapEntry>;

    // A hash index of registered tasks whose chains run through the tasks
    // themselves (pooled, like the tasks), so registering allocates nothing once
    // the bucket array fits the most tasks registered at once; it never shrinks.
    // Bucket = the key's hash masked to a power of two.
    template <class Key, Key Task::*kKey, Task* Task::*kNext, class Hash>
    class TaskIndex {
    public:

        Task* Find(const Key& key) const {
            if (m_Size == 0) return nullptr;
            for (Task* t = m_Buckets[BucketOf(key)]; t; t = t->*kNext)
                if (t->*kKey == key) return t;
            return nullptr;
        }
        // `task` must not be in the index.
        void Insert(Task* task) {
            if (m_Size + 1 > m_Buckets.size()) Grow();
            Task*& head = m_Buckets[BucketOf(task->*kKey)];
            task->*kNext = head;
            head = task;
            ++m_Size;
        }
        // Takes out exactly `task`, if it is in the index (found by its key).
        void Erase(Task* task) {
            if (m_Size == 0) return;
            for (Task** link = &m_Buckets[BucketOf(task->*kKey)]; *link; link = &((*link)->*kNext)) {
                if (*link != task) continue;
                *link = task->*kNext;
                task->*kNext = nullptr;
                --m_Size;
                return;
            }
        }
        template <class F>
        void ForEach(F&& f) const {
            for (Task* head : m_Buckets)
                for (Task* t = head; t; t = t->*kNext) f(t);
        }
        void Clear() {
            if (m_Size == 0) return;
            std::fill(m_Buckets.begin(), m_Buckets.end(), nullptr);
            m_Size = 0;
        }
        size_t size() const { return m_Size; }

    private:
        size_t BucketOf(const Key& key) const { return static_cast<size_t>(Hash()(key)) & (m_Buckets.size() - 1); }
        void Grow() {
            std::vector<Task*> old(m_Buckets.empty() ? 16 : 2 * m_Buckets.size(), nullptr);
            old.swap(m_Buckets);
            for (Task* head : old) {
                for (Task* t = head; t;) {
                    Task* next = t->*kNext;
                    Task*& bucket = m_Buckets[BucketOf(t->*kKey)];
                    t->*kNext = bucket;
                    bucket = t;
                    t = next;
                }
            }
        }

        std::vector<Task*> m_Buckets;
        size_t m_Size = 0;
    };


    State();

    Heap& HeapOf(const Task& task) { return task.ignoreTimeScale ? m_TaskUnscaledList : m_TaskList; }
    void Unregister(Task& task) {
        m_TaskIdMap.Erase(&task);
        m_TaskActionMap.Erase(&task);
    }
    void Remove(Task* task);
    void RemoveAll();
    void RunQueuePass(SchedulerBehaviour& hook);
    void RunHeapPass(SchedulerBehaviour& hook, Heap& heap, float now);

    // The array heap: the children of i sit at 2i+1 and 2i+2; every task
    // stores its own index.
    static void SetAt(Heap& heap, size_t i, const HeapEntry& entry) {
        heap[i] = entry;
        entry.task->position = static_cast<int32_t>(i);
    }
    static void InsertTask(Heap& heap, Task* task);
    static void MoveUp(Heap& heap, size_t i);
    static void ResortTaskAt(Heap& heap, size_t i);
    static void RemoveTaskAt(Heap& heap, size_t i);
    // Restores order around a task whose due time changed (down, then up).
    static void FixTaskAt(Heap& heap, size_t i);

    int32_t m_UniqueId = 0;
    // Owns every task ever made. Tasks are recycled, never freed, so neither a
    // container nor m_Current can point at freed memory.
    std::vector<std::unique_ptr<Task>> m_AllTasks;
    ObjectPool<Task*> m_TaskPool;
    Heap m_TaskList;          // scaled clock
    Heap m_TaskUnscaledList;  // unscaled clock
    RingQueue<Task*> m_TaskUpdateList;
    uint64_t m_QueueGeneration = 0; // counts the times RemoveAll emptied the queue
    // The proxies' id sets take their nodes from this pool, so steady
    // scheduling through proxies does not reach the global allocator.
    std::pmr::unsynchronized_pool_resource m_MapMemory;
    // Registered tasks by id and by callback.
    TaskIndex<int32_t, &Task::id, &Task::nextById, IdHash> m_TaskIdMap;
    TaskIndex<Callback, &Task::action, &Task::nextByAction, CallbackHash> m_TaskActionMap;
    Task* m_Current = nullptr;
    ClassObjectPool<Proxy> m_ProxyPool;
};

// ---- state ---------------------------------------------------------------

Scheduler::State::State()
    : m_TaskPool(
          ObjectPool<Task*>::CreateCallback([this] {
              m_AllTasks.push_back(std::make_unique<Task>());
              return m_AllTasks.back().get();
          }),
          ObjectPool<Task*>::ElementCallback([this](Task*& task) {
              // A new id for every take: an old id never names a recycled task.
              m_UniqueId = m_UniqueId == std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::min()
                                                                             : m_UniqueId + 1;
              if (m_UniqueId == 0) m_UniqueId = 1;
              task->id = m_UniqueId;
              task->position = -1;
              task->destroyed = false;
          }),
          ObjectPool<Task*>::ElementCallback([this](Task*& task) {
              task->action = {};
              task->destroyed = true;
              // A recycled task is never "running", even after its callback raised.
              if (m_Current == task) m_Current = nullptr;
          })),
      m_ProxyPool({}, ClassObjectPool<Proxy>::ElementCallback([](std::shared_ptr<Proxy>& proxy) { proxy->RemoveAll(); })) {}

Scheduler::State& Scheduler::state() {
    static State* const s = [] {
        auto* made = new State();
        auto hook = engine::GameObject::Create("Scheduler");
        hook->AddComponent<SchedulerBehaviour>();
        return made;
    }();
    return *s;
}

// ---- heap ----------------------------------------------------------------

void Scheduler::State::InsertTask(Heap& heap, Task* task) {
    heap.push_back(HeapEntry{task->time, task->id, task});
    task->position = static_cast<int32_t>(heap.size() - 1);
    MoveUp(heap, heap.size() - 1);
}

void Scheduler::State::MoveUp(Heap& heap, size_t i) {
    const HeapEntry entry = heap[i];
    while (i > 0) {
        size_t parent = (i - 1) / 2;
        if (heap[parent] < entry) break;
        SetAt(heap, i, heap[parent]);
        i = parent;
    }
    SetAt(heap, i, entry);
}

void Scheduler::State::ResortTaskAt(Heap& heap, size_t i) {
    const size_t n = heap.size();
    if (i >= n) return;
    const HeapEntry entry = heap[i];
    for (;;) {
        size_t child = 2 * i + 1;
        if (child >= n) break;
        if (child + 1 < n && heap[child + 1] < heap[child]) ++child;
        if (entry < heap[child]) break;
        SetAt(heap, i, heap[child]);
        i = child;
    }
    SetAt(heap, i, entry);
}

void Scheduler::State::FixTaskAt(Heap& heap, size_t i) {
    if (i >= heap.size()) return;
    Task* task = heap[i].task;
    ResortTaskAt(heap, i);
    if (static_cast<size_t>(task->position) == i) MoveUp(heap, i);
}

void Scheduler::State::RemoveTaskAt(Heap& heap, size_t i) {
    if (i >= heap.size()) return;
    heap[i].task->position = -1;
    const HeapEntry last = heap.back();
    heap.pop_back();
    if (i == heap.size()) return; // the last slot itself
    SetAt(heap, i, last);
    FixTaskAt(heap, i);
}

// ---- tasks ---------------------------------------------------------------

bool Scheduler::Task::running() const { return state().m_Current == this; }

void Scheduler::Task::Run(State& s) {
    if (repeat > 0 && --repeat == 0) {
        // The last run: unregistered before the callback, so the callback can
        // schedule itself anew.
        s.Unregister(*this);
        destroyed = true;
    }
    s.m_Current = this;
    const Callback callback = action; // stays alive if the callback cancels its own task
    callback();
    s.m_Current = nullptr;
}

void Scheduler::State::Remove(Task* task) {
    Unregister(*task);
    task->action = {};
    task->destroyed = true;
    if (task->running()) return; // its pass recycles it when the callback returns
    if (task->position >= 0) {
        RemoveTaskAt(HeapOf(*task), static_cast<size_t>(task->position));
        m_TaskPool.Release(task);
    }
    // A per-frame task is recycled, without running, when the queue pass reaches it.
}

void Scheduler::State::RemoveAll() {
    // Tasks already cancelled and waiting in a container are recycled here,
    // since the containers are emptied below.
    auto recycleWaiting = [this](Task* task) {
        if (task->destroyed && task != m_Current) m_TaskPool.Release(task);
    };
    for (size_t i = 0; i < m_TaskUpdateList.size(); ++i) recycleWaiting(m_TaskUpdateList[i]);
    for (const HeapEntry& entry : m_TaskList) recycleWaiting(entry.task);
    for (const HeapEntry& entry : m_TaskUnscaledList) recycleWaiting(entry.task);

    m_TaskIdMap.ForEach([this](Task* task) {
        if (task == m_Current) task->destroyed = true;
        else m_TaskPool.Release(task);
    });
    for (Heap* heap : {&m_TaskList, &m_TaskUnscaledList}) {
        if (heap->empty()) continue;
        Task* top = (*heap)[0].task;
        for (const HeapEntry& entry : *heap) entry.task->position = -1;
        heap->clear();
        // The running heap task is always at the top; its pass recycles it.
        if (top == m_Current) InsertTask(*heap, top);
    }
    m_TaskUpdateList.clear();
    ++m_QueueGeneration;
    m_TaskIdMap.Clear();
    m_TaskActionMap.Clear();
}

// ---- passes --------------------------------------------------------------

void Scheduler::State::RunQueuePass(SchedulerBehaviour& hook) {
    // Tasks added during the pass wait for the next frame. A RemoveAll from a
    // callback empties the queue: whatever is queued after it was added during
    // the pass, so the pass ends there.
    const size_t n = m_TaskUpdateList.size();
    const uint64_t generation = m_QueueGeneration;
    for (size_t k = 0; k < n && !m_TaskUpdateList.empty() && m_QueueGeneration == generation; ++k) {
        Task* task = m_TaskUpdateList.front();
        m_TaskUpdateList.pop_front();
        hook.tTask = task;
        if (!task->destroyed) {
            try {
                task->Run(*this);
            } catch (...) {
                // A raising per-frame task ends: left registered outside the
                // queue it would never run, yet scheduling its callback again
                // would return its id as if it were alive.
                if (!task->destroyed) Remove(task);
                m_TaskPool.Release(task);
                throw;
            }
        }
        if (task->destroyed) m_TaskPool.Release(task);
        else m_TaskUpdateList.push_back(task);
    }
}

void Scheduler::State::RunHeapPass(SchedulerBehaviour& hook, Heap& heap, float now) {
    while (!heap.empty()) {
        Task* task = heap[0].task;
        hook.tTask = task;
        if (task->destroyed) {
            RemoveTaskAt(heap, 0);
            m_TaskPool.Release(task);
            continue;
        }
        if (task->time > now) break;
        task->Run(*this);
        // The task is still the smallest, at index 0, unless a callback broke
        // the non-negative delay rule; its stored index is right either way.
        const size_t at = static_cast<size_t>(task->position);
        if (task->destroyed) {
            RemoveTaskAt(heap, at);
            m_TaskPool.Release(task);
        } else if (task->interval == 0) {
            RemoveTaskAt(heap, at);
            m_TaskUpdateList.push_back(task); // runs every frame from the next one
        } else {
            // Counted from the previous due time, so a long frame catches up
            // every period it skipped. A period below the clock's precision
            // still moves the task on.
            float next = task->time + task->interval;
            if (!(next > task->time)) next = std::nextafter(task->time, std::numeric_limits<float>::infinity());
            task->time = next;
            heap[at].time = next;
            FixTaskAt(heap, at);
        }
    }
}

void Scheduler::RunPasses(SchedulerBehaviour& hook) {
    State& s = state();
    s.RunQueuePass(hook);
    s.RunHeapPass(hook, s.m_TaskList, static_cast<float>(engine::Time::time()));
    s.RunHeapPass(hook, s.m_TaskUnscaledList, static_cast<float>(engine::Time::unscaledTime()));
}

// ---- operations ----------------------------------------------------------

int32_t Scheduler::Schedule(const Callback& action, float interval, int32_t repeat, float delay,
                            bool ignoreTimeScale) {
    if (!action) throw engine::ArgumentNullException("the scheduled callback is null");
    State& s = state();
    if (const Task* existing = s.m_TaskActionMap.Find(action)) return existing->id;

    Task* task = s.m_TaskPool.Get();
    task->action = action;
    task->interval = interval;
    task->repeat = std::max(repeat, 0);
    task->ignoreTimeScale = ignoreTimeScale;
    if (interval != 0 || delay != 0) {
        const float now = static_cast<float>(ignoreTimeScale ? engine::Time::unscaledTime() : engine::Time::time());
        task->time = now + interval + delay;
        State::InsertTask(s.HeapOf(*task), task);
    } else {
        s.m_TaskUpdateList.push_back(task);
    }
    s.m_TaskIdMap.Insert(task);
    s.m_TaskActionMap.Insert(task);
    return task->id;
}

int32_t Scheduler::Update(const Callback& action) { return Schedule(action, 0, 0, 0, false); }
int32_t Scheduler::Update(const Callback& action, bool ignoreTimeScale) {
    return Schedule(action, 0, 0, 0, ignoreTimeScale);
}
int32_t Scheduler::Timeout(const Callback& action) { return Schedule(action, 0, 1, 0, false); }
int32_t Scheduler::Timeout(const Callback& action, float delay) { return Schedule(action, 0, 1, delay, false); }
int32_t Scheduler::Timeout(const Callback& action, float delay, bool ignoreTimeScale) {
    return Schedule(action, 0, 1, delay, ignoreTimeScale);
}
int32_t Scheduler::Interval(const Callback& action, float interval) { return Schedule(action, interval, 0, 0, false); }
int32_t Scheduler::Interval(const Callback& action, float interval, bool ignoreTimeScale) {
    return Schedule(action, interval, 0, 0, ignoreTimeScale);
}
int32_t Scheduler::Interval(const Callback& action, float interval, int32_t repeat) {
    return Schedule(action, interval, repeat, 0, false);
}
int32_t Scheduler::Interval(const Callback& action, float interval, int32_t repeat, float delay) {
    return Schedule(action, interval, repeat, delay, false);
}
int32_t Scheduler::Interval(const Callback& action, float interval, int32_t repeat, float delay,
                            bool ignoreTimeScale) {
    return Schedule(action, interval, repeat, delay, ignoreTimeScale);
}

bool Scheduler::Remove(int32_t& taskId) {
    State& s = state();
    Task* task = s.m_TaskIdMap.Find(taskId);
    if (!task) return false;
    s.Remove(task);
    taskId = 0;
    return true;
}

bool Scheduler::Remove(const Callback& action) {
    if (!action) throw engine::ArgumentNullException("the callback to cancel is null");
    State& s = state();
    Task* task = s.m_TaskActionMap.Find(action);
    if (!task) return false;
    s.Remove(task);
    return true;
}

void Scheduler::RemoveAll() { state().RemoveAll(); }

Scheduler::Diagnostics Scheduler::diagnostics() {
    State& s = state();
    Diagnostics d;
    d.registered = static_cast<int32_t>(s.m_TaskIdMap.size());
    d.scaledHeap = static_cast<int32_t>(s.m_TaskList.size());
    d.unscaledHeap = static_cast<int32_t>(s.m_TaskUnscaledList.size());
    d.perFrameQueue = static_cast<int32_t>(s.m_TaskUpdateList.size());
    d.tasksMade = s.m_TaskPool.countAll();
    d.tasksPooled = s.m_TaskPool.countInactive();
    return d;
}

// ---- proxy ---------------------------------------------------------------

Scheduler::Proxy::Proxy() : m_TaskIds(&state().m_MapMemory) {}

std::shared_ptr<Scheduler::Proxy> Scheduler::Proxy::Get() { return state().m_ProxyPool.Get(); }

void Scheduler::Proxy::Release(const std::shared_ptr<Proxy>& proxy) { state().m_ProxyPool.Release(proxy); }

int32_t Scheduler::Proxy::Record(int32_t id) {
    m_TaskIds.insert(id);
    return id;
}

int32_t Scheduler::Proxy::Update(const Callback& action) { return Record(Schedule(action, 0, 0, 0, false)); }
int32_t Scheduler::Proxy::Update(const Callback& action, int32_t repeat) {
    return Record(Schedule(action, 0, repeat, 0, false));
}
int32_t Scheduler::Proxy::Update(const Callback& action, bool ignoreTimeScale) {
    return Record(Schedule(action, 0, 0, 0, ignoreTimeScale));
}
int32_t Scheduler::Proxy::Timeout(const Callback& action) { return Record(Schedule(action, 0, 1, 0, false)); }
int32_t Scheduler::Proxy::Timeout(const Callback& action, float delay) {
    return Record(Schedule(action, 0, 1, delay, false));
}
int32_t Scheduler::Proxy::Timeout(const Callback& action, float delay, bool ignoreTimeScale) {
    return Record(Schedule(action, 0, 1, delay, ignoreTimeScale));
}
int32_t Scheduler::Proxy::Interval(const Callback& action, float interval) {
    return Record(Schedule(action, interval, 0, 0, false));
}
int32_t Scheduler::Proxy::Interval(const Callback& action, float interval, bool ignoreTimeScale) {
    return Record(Schedule(action, interval, 0, 0, ignoreTimeScale));
}
int32_t Scheduler::Proxy::Interval(const Callback& action, float interval, int32_t repeat) {
    return Record(Schedule(action, interval, repeat, 0, false));
}
int32_t Scheduler::Proxy::Interval(const Callback& action, float interval, int32_t repeat, float delay) {
    return Record(Schedule(action, interval, repeat, delay, false));
}
int32_t Scheduler::Proxy::Interval(const Callback& action, float interval, int32_t repeat, float delay,
                                   bool ignoreTimeScale) {
    return Record(Schedule(action, interval, repeat, delay, ignoreTimeScale));
}

bool Scheduler::Proxy::Remove(int32_t& taskId) {
    if (m_TaskIds.erase(taskId) == 0) return false;
    return Scheduler::Remove(taskId);
}

bool Scheduler::Proxy::Remove(const Callback& action) {
    if (!action) throw engine::ArgumentNullException("the callback to cancel is null");
    State& s = state();
    Task* task = s.m_TaskActionMap.Find(action);
    if (!task) return false;
    if (m_TaskIds.erase(task->id) != 0) s.Remove(task);
    return true;
}

void Scheduler::Proxy::RemoveAll() {
    if (m_TaskIds.empty()) return;
    for (int32_t id : m_TaskIds) {
        int32_t copy = id; // Remove resets its argument
        Scheduler::Remove(copy);
    }
    m_TaskIds.clear();
}

// ---- frame hook ----------------------------------------------------------

void SchedulerBehaviour::Awake() {
    if (auto go = gameObject()) go->SetSurvivesSceneChange(true);
}

void SchedulerBehaviour::Update() { Scheduler::RunPasses(*this); }

} // namespace vela
