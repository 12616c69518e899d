// One frame of the engine with many behaviours and suspended frame tasks:
// nanoseconds per Update call and per task resume, at several sizes so that
// the growth of a frame's cost can be read off (it should be linear).
#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

#include <benchmark/benchmark.h>

namespace {

// Times single engine frames under three loads: behaviours that count their Update calls, tasks
// that suspend until the next frame, and 10,000 of both together. The benchmarks share the one
// Engine instance, so each finishes by dropping its own references and resetting the engine for
// the next.
class Counter : public engine::Behaviour {
public:
    int64_t updates = 0;

protected:
    void Update() override { ++updates; }
};

// Never finishes by itself; it suspends once per turn. It keeps a reference to resumes, so the
// counter must outlive the task.
engine::FrameTask EveryFrame(int64_t& resumes) {
    for (;;) {
        co_await engine::NextFrame{};
        ++resumes;
    }
}

void BM_FrameWithBehaviours(benchmark::State& state) {
    auto& engine = engine::Engine::Instance();
    engine.UseManualClock();
    const int n = static_cast<int>(state.range(0));
    std::vector<std::shared_ptr<Counter>> counters;
    for (int i = 0; i < n; ++i) counters.push_back(engine::GameObject::Create("B")->AddComponent<Counter>());
    engine.RunFrames(1); // Start
    for (auto _ : state) engine.RunFrames(1);
    // The rate flag divides the total calls by the elapsed time and the invert flag turns that
    // into seconds per call: 1000 behaviours over 100 frames in 1 ms give 10 ns.
    state.counters["ns_per_update"] =
        benchmark::Counter(static_cast<double>(n) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    counters.clear();
    engine.Reset();
}
BENCHMARK(BM_FrameWithBehaviours)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMicrosecond);

void BM_FrameWithSuspendedTasks(benchmark::State& state) {
    auto& engine = engine::Engine::Instance();
    engine.UseManualClock();
    const int n = static_cast<int>(state.range(0));
    auto host = engine::GameObject::Create("Host")->AddComponent<engine::Behaviour>();
    int64_t resumes = 0;
    // All tasks belong to one host, so the figure reflects resuming them rather than visiting many
    // objects.
    for (int i = 0; i < n; ++i) host->StartFrameTask(EveryFrame(resumes));
    for (auto _ : state) engine.RunFrames(1);
    state.counters["ns_per_resume"] =
        benchmark::Counter(static_cast<double>(n) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    host.reset();
    engine.Reset();
}
BENCHMARK(BM_FrameWithSuspendedTasks)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMicrosecond);

void BM_FrameWithBoth(benchmark::State& state) {
    auto& engine = engine::Engine::Instance();
    engine.UseManualClock();
    std::vector<std::shared_ptr<Counter>> counters;
    for (int i = 0; i < 10000; ++i) counters.push_back(engine::GameObject::Create("B")->AddComponent<Counter>());
    auto host = engine::GameObject::Create("Host")->AddComponent<engine::Behaviour>();
    int64_t resumes = 0;
    for (int i = 0; i < 10000; ++i) host->StartFrameTask(EveryFrame(resumes));
    // One untimed frame first, so that the behaviours' first-frame work stays out of the
    // measurement.
    engine.RunFrames(1);
    for (auto _ : state) engine.RunFrames(1);
    counters.clear();
    host.reset();
    engine.Reset();
}
BENCHMARK(BM_FrameWithBoth)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
