#pragma once
// MultiSteper<T>: the base of the step runners (SerialSteps, ParallelSteper).
// It starts steps of type T (an IStep) in list order, counts the finished
// ones, reports each through onProgress and ends with onComplete, or with
// onAbort when it is aborted or, with abortWhenFailure, when a step fails. A
// runner is itself a step, so runners nest. Main thread only.
//
// Beyond the basic rules:
// - an empty list completes at once;
// - a step may report from inside its own Excute (the runner has already
//   counted it as started);
// - each step counts once: a second report of a step, a report from an
//   earlier run, and reports that arrive once the runner aborted (including
//   those a step makes from inside its own Abort) are ignored;
// - an abort reaches exactly the started steps that have not finished, in
//   whatever order steps finished; a runner aborts (and reports it) once.
#include "engine/core/Errors.h"
#include "framework/core/IStep.h"

#include <memory>
#include <type_traits>
#include <vector>

namespace vela {

template <class T>
class MultiSteper : public IMultiStep {
    static_assert(std::is_base_of_v<IStep, T>, "runners run IStep steps");

public:
    using StepList = std::vector<std::shared_ptr<T>>;

    MultiSteper(StepList stepes, bool abortWhenFailure)
        : m_Stepes(std::move(stepes)), m_AbortWhenFailure(abortWhenFailure) {
        for (const auto& step : m_Stepes)
            if (!step) throw engine::ArgumentNullException("a step runner was given a null step");
    }

    ~MultiSteper() override {
        if (m_Run) m_Run->owner = nullptr; // a report still on its way finds nobody
    }

    // Restarts the counts and runs the steps; each callback may be absent.
    void Excute(const StepSuccessCallback& onComplete, const StepFailureCallback& onAbort,
                const StepProgressCallback& onProgress) override {
        m_StartedCount = 0;
        m_FinishedCount = 0;
        m_OnComplete = onComplete;
        m_OnAbort = onAbort;
        m_OnProgress = onProgress;
        m_StepFinished.assign(m_Stepes.size(), false);
        m_Run = std::make_shared<Run>(Run{this}); // reports of an earlier run no longer reach us
        if (m_Aborted) return;                    // an aborted runner starts nothing again
        if (m_Stepes.empty()) {
            if (m_OnComplete) m_OnComplete();
            return;
        }
        DoExcute();
    }

    void Excute(const StepSuccessCallback& onSuccess, const StepFailureCallback& onFailure) override {
        Excute(onSuccess, onFailure, StepProgressCallback());
    }

    // Aborts the unfinished steps and reports onAbort(ABORT); nothing when
    // every step has finished or the runner already aborted.
    void Abort() override {
        if (m_Aborted || m_FinishedCount >= stepCount()) return;
        DoAbort();
        if (m_OnAbort) m_OnAbort(StepErrorCode::ABORT);
    }

    int32_t startedCount() const { return m_StartedCount; }
    int32_t finishedCount() const { return m_FinishedCount; }
    bool aborted() const { return m_Aborted; }

protected:
    struct Run;

    // Watches the current run from a loop that starts several steps: a step
    // that reports at once may end the run, restart it or drop the runner.
    class RunWatch {
    public:
        explicit RunWatch(const MultiSteper& owner) : m_Run(owner.m_Run) {}
        // True while the runner exists and still runs the run this watch began in.
        bool Current() const { return m_Run && m_Run->owner && m_Run->owner->m_Run == m_Run; }

    private:
        std::shared_ptr<Run> m_Run;
    };

    virtual void DoExcute() = 0;

    // Aborts the started steps that have not finished.
    virtual void DoAbort() {
        m_Aborted = true; // first: reports made while aborting are ignored
        for (int32_t i = 0; i < m_StartedCount; ++i) {
            if (m_StepFinished[static_cast<size_t>(i)]) continue;
            const std::shared_ptr<T> step = m_Stepes[static_cast<size_t>(i)]; // held while it aborts
            step->Abort();
        }
    }

    // Starts the step at position m_StartedCount, if any is left and the
    // runner has not aborted.
    void StartStep() {
        if (m_Aborted || m_StartedCount >= stepCount()) return;
        const int32_t index = m_StartedCount++; // counted before Excute: the step may report at once
        std::weak_ptr<Run> run = m_Run;
        // Held for the call: a step that reports at once may see the runner,
        // and the runner's list with it, dropped before its Excute returns.
        const std::shared_ptr<T> step = m_Stepes[static_cast<size_t>(index)];
        // A run outlives its runner while a start loop watches it, so a report
        // made after the runner went finds the run without an owner.
        step->Excute(StepSuccessCallback([run, index] {
                         if (auto r = run.lock(); r && r->owner) r->owner->OnStepSuccess(r.get(), index);
                     }),
                     StepFailureCallback([run, index](int32_t code) {
                         if (auto r = run.lock(); r && r->owner) r->owner->OnStepFailure(r.get(), index, code);
                     }));
    }

    int32_t stepCount() const { return static_cast<int32_t>(m_Stepes.size()); }

    StepList m_Stepes;
    bool m_AbortWhenFailure;
    int32_t m_StartedCount = 0;
    int32_t m_FinishedCount = 0;
    StepSuccessCallback m_OnComplete;
    StepFailureCallback m_OnAbort;
    StepProgressCallback m_OnProgress;
    bool m_Aborted = false;

    // One Excute of the runner; reports reach the runner through it.
    struct Run {
        MultiSteper* owner; // null once the runner is destroyed
    };

private:

    // Counts step `index` finished; false when the report is to be ignored.
    bool Finish(int32_t index) {
        if (m_Aborted || m_StepFinished[static_cast<size_t>(index)]) return false;
        m_StepFinished[static_cast<size_t>(index)] = true;
        ++m_FinishedCount;
        return true;
    }

    // `run` stays alive during the call; its owner is null once a callback
    // destroyed the runner.
    void OnStepSuccess(const Run* run, int32_t index) {
        if (!Finish(index)) return;
        if (m_OnProgress) m_OnProgress(m_FinishedCount, index, StepErrorCode::OK);
        if (!run->owner || run != m_Run.get()) return; // the progress callback dropped or restarted the runner
        if (m_FinishedCount == stepCount()) {
            if (m_OnComplete) m_OnComplete();
        } else {
            StartStep();
        }
    }

    void OnStepFailure(const Run* run, int32_t index, int32_t code) {
        if (!Finish(index)) return;
        if (m_OnProgress) m_OnProgress(m_FinishedCount, index, code);
        if (!run->owner || run != m_Run.get() || m_Aborted) return; // dropped, restarted or aborted by the progress callback
        if (m_AbortWhenFailure) {
            DoAbort();
            if (run->owner && m_OnAbort) m_OnAbort(code);
        } else if (m_FinishedCount == stepCount()) {
            if (m_OnComplete) m_OnComplete();
        } else {
            StartStep();
        }
    }

    std::vector<bool> m_StepFinished;
    std::shared_ptr<Run> m_Run;
};

} // namespace vela
