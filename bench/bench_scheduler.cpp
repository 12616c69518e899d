// The scheduler against a plain std::priority_queue with lazy deletion, in
// the same run, with N timers waiting on each clock (and, for frames, 1,000
// per-frame tasks):
//   Schedule/N          ns per scheduling call into heaps of N
//   CancelById/N        ns per cancel by id of a timer from anywhere in the heap
//   CancelByCallback/N  ns per cancel by callback
//   Frame/N/k           one engine frame in which k timers are due
//   Steady              global allocations per operation once warmed up
// Reading: cancel grows with log N; a frame grows with k, not with N. The
// lazy queue cancels in O(1) but keeps every cancelled entry in its heap
// ("heap_entries": under schedule/cancel churn it grows without bound, which
// also slows its pushes), and allocates map nodes per schedule.
//
// Every allocation in the process is counted by the replaced global operator
// new below.
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "framework/core/Scheduler.h"
#include "framework/core/UpdateBehaviour.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <queue>
#include <random>
#include <unordered_map>
#include <vector>

// ---- counting allocator ----------------------------------------------------

namespace {
std::atomic<uint64_t> g_allocations{0};

void* CountedAlloc(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* CountedAlignedAlloc(std::size_t size, std::align_val_t align) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    const auto a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) { return CountedAlloc(size); }
void* operator new[](std::size_t size) { return CountedAlloc(size); }
void* operator new(std::size_t size, std::align_val_t a) { return CountedAlignedAlloc(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return CountedAlignedAlloc(size, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using Callback = vela::Scheduler::Callback;
using Clock = std::chrono::steady_clock;

constexpr int kBatch = 1000;         // operations timed per iteration
constexpr int kPerFrameTasks = 1000; // per-frame tasks during frames
constexpr double kFrame = 1.0 / 64;  // exact in float and double
constexpr float kFar = 1.0e6f;       // waiting timers are due after this

struct Ticker {
    uint64_t runs = 0;
    void Tick() { ++runs; }
};

// Callbacks with identity and no allocation: one member delegate per object.
struct Callbacks {
    explicit Callbacks(size_t n) : tickers(n) {
        for (auto& t : tickers) list.push_back(Callback::Bind<&Ticker::Tick>(&t));
    }
    uint64_t Runs() const {
        uint64_t r = 0;
        for (auto& t : tickers) r += t.runs;
        return r;
    }
    std::vector<Ticker> tickers;
    std::vector<Callback> list;
};

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// ---- the two schedulers behind one face -------------------------------------

struct VelaScheduler {
    int32_t Schedule(const Callback& cb, float interval, float delay, bool unscaled) {
        return vela::Scheduler::Interval(cb, interval, interval == 0 ? 1 : 0, delay, unscaled);
    }
    int32_t PerFrame(const Callback& cb) { return vela::Scheduler::Update(cb); }
    bool Cancel(int32_t id) { return vela::Scheduler::Remove(id); }
    bool Cancel(const Callback& cb) { return vela::Scheduler::Remove(cb); }
    size_t HeapEntries() const {
        auto d = vela::Scheduler::diagnostics();
        return static_cast<size_t>(d.scaledHeap + d.unscaledHeap);
    }
    void Clear() { vela::Scheduler::RemoveAll(); }
};

// One std::priority_queue per clock; a cancel only forgets the id, and the
// dead entry is skipped when it reaches the top.
class LazyQueue {
public:
    int32_t Schedule(const Callback& cb, float interval, float delay, float now) {
        if (auto it = m_ByCallback.find(cb); it != m_ByCallback.end()) return it->second;
        const int32_t id = ++m_LastId;
        m_Live.emplace(id, Live{cb, interval});
        m_ByCallback.emplace(cb, id);
        m_Heap.push({now + interval + delay, id});
        return id;
    }
    bool Cancel(int32_t id) {
        auto it = m_Live.find(id);
        if (it == m_Live.end()) return false;
        m_ByCallback.erase(it->second.callback);
        m_Live.erase(it);
        return true;
    }
    bool Cancel(const Callback& cb) {
        auto it = m_ByCallback.find(cb);
        if (it == m_ByCallback.end()) return false;
        m_Live.erase(it->second);
        m_ByCallback.erase(it);
        return true;
    }
    void Run(float now) {
        while (!m_Heap.empty() && m_Heap.top().time <= now) {
            const Entry e = m_Heap.top();
            m_Heap.pop();
            auto it = m_Live.find(e.id);
            if (it == m_Live.end()) continue; // cancelled earlier
            const Callback cb = it->second.callback;
            const float interval = it->second.interval;
            cb();
            if (interval > 0 && m_Live.count(e.id)) m_Heap.push({e.time + interval, e.id});
            else Cancel(e.id);
        }
    }
    size_t HeapEntries() const { return m_Heap.size(); }
    void Clear() {
        m_Heap = {};
        m_Live.clear();
        m_ByCallback.clear();
    }

private:
    struct Entry {
        float time;
        int32_t id;
    };
    struct Later {
        bool operator()(const Entry& a, const Entry& b) const {
            return a.time > b.time || (a.time == b.time && a.id > b.id);
        }
    };
    struct Live {
        Callback callback;
        float interval;
    };
    std::priority_queue<Entry, std::vector<Entry>, Later> m_Heap;
    std::unordered_map<int32_t, Live> m_Live;
    std::unordered_map<Callback, int32_t> m_ByCallback;
    int32_t m_LastId = 0;
};

// Runs both clocks' lazy queues and the per-frame callbacks once per engine
// frame, from the same Update phase the scheduler uses.
class LazyHook : public vela::UpdateBehaviour {};

struct LazyScheduler {
    LazyScheduler() {
        hook = vela::UpdateBehaviour::Create<LazyHook>("LazyQueue", true);
        hook->onUpdate.Add(Callback::Bind<&LazyScheduler::OnFrame>(this));
    }
    ~LazyScheduler() { engine::Object::DestroyImmediate(hook->gameObject()); }
    int32_t Schedule(const Callback& cb, float interval, float delay, bool unscaled) {
        const float now = static_cast<float>(unscaled ? engine::Time::unscaledTime() : engine::Time::time());
        return (unscaled ? unscaledQueue : scaledQueue).Schedule(cb, interval, delay, now);
    }
    int32_t PerFrame(const Callback& cb) {
        perFrame.push_back(cb);
        return 0;
    }
    // Ids are per queue here; the benchmark keeps a clock per id.
    bool Cancel(int32_t id, bool unscaled) { return (unscaled ? unscaledQueue : scaledQueue).Cancel(id); }
    bool Cancel(const Callback& cb) { return scaledQueue.Cancel(cb) || unscaledQueue.Cancel(cb); }
    size_t HeapEntries() const { return scaledQueue.HeapEntries() + unscaledQueue.HeapEntries(); }
    void Clear() {
        scaledQueue.Clear();
        unscaledQueue.Clear();
        perFrame.clear();
    }
    void OnFrame() {
        for (auto& cb : perFrame) cb();
        scaledQueue.Run(static_cast<float>(engine::Time::time()));
        unscaledQueue.Run(static_cast<float>(engine::Time::unscaledTime()));
    }

    std::shared_ptr<LazyHook> hook;
    LazyQueue scaledQueue, unscaledQueue;
    std::vector<Callback> perFrame;
};

template <class S>
bool CancelId(S& s, int32_t id, bool unscaled) {
    if constexpr (std::is_same_v<S, LazyScheduler>) return s.Cancel(id, unscaled);
    else return s.Cancel(id);
}

// ---- scenarios ---------------------------------------------------------------

// N timers waiting on each clock, due in random order far in the future.
template <class S>
struct World {
    World(int n, uint32_t seed) : waiting(2 * static_cast<size_t>(n)), batch(kBatch), rng(seed) {
        engine::Engine::Instance().UseManualClock();
        engine::Engine::Instance().RunFrames(1, kFrame);
        for (size_t i = 0; i < waiting.list.size(); ++i) sched.Schedule(waiting.list[i], 0, FarDelay(), i % 2 == 1);
    }
    ~World() { sched.Clear(); }
    float FarDelay() { return kFar + std::uniform_real_distribution<float>(0, 100000)(rng); }

    S sched;
    Callbacks waiting, batch;
    std::mt19937 rng;
};

template <class S>
void BM_Schedule(benchmark::State& state) {
    World<S> w(static_cast<int>(state.range(0)), 1);
    std::vector<int32_t> ids(kBatch);
    std::vector<float> delays(kBatch);
    const uint64_t before = g_allocations;
    for (auto _ : state) {
        for (auto& d : delays) d = w.FarDelay();
        const auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) ids[i] = w.sched.Schedule(w.batch.list[i], 0, delays[i], i % 2 == 1);
        const auto t1 = Clock::now();
        state.SetIterationTime(Seconds(t0, t1));
        for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(CancelId(w.sched, ids[i], i % 2 == 1));
    }
    const double ops = static_cast<double>(state.iterations()) * kBatch;
    state.counters["ns_per_op"] = benchmark::Counter(ops, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_op"] = static_cast<double>(g_allocations - before) / ops;
    state.counters["heap_entries"] = static_cast<double>(w.sched.HeapEntries());
}

enum class CancelBy { Id, Callback };

template <class S, CancelBy by>
void BM_Cancel(benchmark::State& state) {
    World<S> w(static_cast<int>(state.range(0)), 2);
    std::vector<int32_t> ids(kBatch);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) ids[i] = w.sched.Schedule(w.batch.list[i], 0, w.FarDelay(), i % 2 == 1);
        const auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            if constexpr (by == CancelBy::Id) benchmark::DoNotOptimize(CancelId(w.sched, ids[i], i % 2 == 1));
            else benchmark::DoNotOptimize(w.sched.Cancel(w.batch.list[i]));
        }
        state.SetIterationTime(Seconds(t0, Clock::now()));
    }
    state.counters["ns_per_op"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBatch,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["heap_entries"] = static_cast<double>(w.sched.HeapEntries());
}

// One frame with k timers due (half per clock; each re-arms for the next
// frame) among N waiting on each clock, plus the per-frame tasks.
template <class S>
void BM_Frame(benchmark::State& state) {
    World<S> w(static_cast<int>(state.range(0)), 3);
    const int k = static_cast<int>(state.range(1));
    Callbacks perFrame(kPerFrameTasks), due(static_cast<size_t>(k));
    for (auto& cb : perFrame.list) w.sched.PerFrame(cb);
    for (int i = 0; i < k; ++i) w.sched.Schedule(due.list[i], static_cast<float>(kFrame), 0, i % 2 == 1);
    auto& engine = engine::Engine::Instance();
    engine.RunFrames(2, kFrame);
    const uint64_t runsBefore = due.Runs(), allocsBefore = g_allocations;
    for (auto _ : state) engine.RunFrames(1, kFrame);
    const double frames = static_cast<double>(state.iterations());
    state.counters["due_per_frame"] = static_cast<double>(due.Runs() - runsBefore) / frames;
    state.counters["allocs_per_frame"] = static_cast<double>(g_allocations - allocsBefore) / frames;
}

// Warmed-up steady use: per-frame tasks and timers come and go every frame.
template <class S>
void BM_Steady(benchmark::State& state) {
    World<S> w(10000, 4);
    Callbacks perFrame(kPerFrameTasks);
    auto& engine = engine::Engine::Instance();
    std::vector<int32_t> ids(kBatch);
    uint64_t schedulerAllocs = 0, frameAllocs = 0, ops = 0;
    auto cycle = [&](bool count) {
        uint64_t a = g_allocations;
        for (int i = 0; i < kBatch; ++i) ids[i] = w.sched.Schedule(w.batch.list[i], 0, 0.5f, i % 2 == 1);
        for (auto& cb : perFrame.list) w.sched.PerFrame(cb);
        uint64_t b = g_allocations;
        engine.RunFrames(1, kFrame);
        uint64_t c = g_allocations;
        for (int i = 0; i < kBatch; ++i) {
            if (i % 2 == 0) CancelId(w.sched, ids[i], i % 2 == 1);
            else w.sched.Cancel(w.batch.list[i]);
        }
        for (auto& cb : perFrame.list) w.sched.Cancel(cb);
        if constexpr (std::is_same_v<S, LazyScheduler>) w.sched.perFrame.clear();
        engine.RunFrames(1, kFrame);
        uint64_t d = g_allocations;
        if (count) {
            schedulerAllocs += (b - a) + (d - c);
            frameAllocs += c - b;
            ops += 2 * (kBatch + kPerFrameTasks);
        }
    };
    for (int i = 0; i < 3; ++i) cycle(false);
    for (auto _ : state) cycle(true);
    state.counters["allocs_per_op"] = static_cast<double>(schedulerAllocs) / static_cast<double>(ops);
    state.counters["allocs_total"] = static_cast<double>(schedulerAllocs + frameAllocs);
    state.counters["heap_entries"] = static_cast<double>(w.sched.HeapEntries());
}

const std::vector<int64_t> kSizes = {1000, 10000, 100000};

void SizeArgs(benchmark::internal::Benchmark* b) {
    for (auto n : kSizes) b->Arg(n);
    b->UseManualTime()->Unit(benchmark::kMicrosecond);
}
void FrameArgs(benchmark::internal::Benchmark* b) {
    for (int64_t n : {1000, 100000})
        for (int64_t k : {0, 10, 100, 1000}) b->Args({n, k});
    b->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(BM_Schedule<VelaScheduler>)->Name("Scheduler/Schedule")->Apply(SizeArgs);
BENCHMARK(BM_Schedule<LazyScheduler>)->Name("LazyQueue/Schedule")->Apply(SizeArgs);
BENCHMARK(BM_Cancel<VelaScheduler, CancelBy::Id>)->Name("Scheduler/CancelById")->Apply(SizeArgs);
BENCHMARK(BM_Cancel<LazyScheduler, CancelBy::Id>)->Name("LazyQueue/CancelById")->Apply(SizeArgs);
BENCHMARK(BM_Cancel<VelaScheduler, CancelBy::Callback>)->Name("Scheduler/CancelByCallback")->Apply(SizeArgs);
BENCHMARK(BM_Cancel<LazyScheduler, CancelBy::Callback>)->Name("LazyQueue/CancelByCallback")->Apply(SizeArgs);
BENCHMARK(BM_Frame<VelaScheduler>)->Name("Scheduler/Frame")->Apply(FrameArgs);
BENCHMARK(BM_Frame<LazyScheduler>)->Name("LazyQueue/Frame")->Apply(FrameArgs);
BENCHMARK(BM_Steady<VelaScheduler>)->Name("Scheduler/Steady")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Steady<LazyScheduler>)->Name("LazyQueue/Steady")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
