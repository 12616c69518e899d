/*
 * Drives the serial and parallel step runners, and the Steper base itself, with small steps that
 * differ in when they report: on the test's command, inside their own Excute, or inside Abort.
 * Start sends the runner's three callbacks into one journal and Take empties it, so a test can
 * compare the exact order of events between two points. Board is shared by the manual steps and
 * records how many ran at once. Several tests destroy or restart the runner while a step is still
 * reporting, which is where order and ownership matter most.
 */
#include "framework/core/ParallelSteper.h"
#include "framework/core/SerialSteps.h"
#include "framework/core/Steper.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vela::IStep;
using vela::StepErrorCode;

// What the steps of one test share: how many run at once, at most.
struct Board {
    int running = 0;
    int maxRunning = 0;
};

// A step that reports only when the test tells it to.
class ManualStep : public vela::Steper<> {
public:
    explicit ManualStep(Board& board) : m_Board(board) {}
    // Finish runs before the callback because the runner may start the next step from inside it.
    // With the old step still counted, a serial run would show two steps running.
    void Succeed() { Finish()->m_OnSuccess(); }
    void Fail(int32_t code) { Finish()->m_OnFailure(code); }
    bool running() const { return m_Running; }
    // Returns a copy, so a test can keep the callback of one run and call it after a restart.
    vela::StepSuccessCallback successCallback() const { return m_OnSuccess; }
    int excuted = 0, aborted = 0;

protected:
    void DoExcute() override {
        ++excuted;
        m_Running = true;
        // The count rises only here, so taking the maximum at this point is enough to catch the
        // peak.
        m_Board.maxRunning = std::max(m_Board.maxRunning, ++m_Board.running);
    }
    // Unlike the default, this abort reports nothing; it only takes the step off the board. A test
    // can still call Succeed afterwards to play a late report.
    void DoAbort() override {
        ++aborted;
        Finish();
    }

private:
    ManualStep* Finish() {
        // The check lets a step be finished twice, by an abort and a late report or by two
        // reports, without lowering the shared count twice.
        if (m_Running) --m_Board.running;
        m_Running = false;
        return this;
    }
    Board& m_Board;
    bool m_Running = false;
};

// Reports success from inside its own Excute (the default of Steper<>).
class SyncStep : public vela::Steper<> {};

// Reports failure from inside its own Excute.
class SyncFailStep : public vela::Steper<> {
public:
    explicit SyncFailStep(int32_t code) : m_Code(code) {}

protected:
    // Calls back before Excute has returned, so the runner is entered again while it is still busy
    // starting this step.
    void DoExcute() override { m_OnFailure(m_Code); }

private:
    int32_t m_Code;
};

// Never reports on its own; keeps the default DoAbort, which reports failure
// from inside Abort.
class WaitingStep : public vela::Steper<> {
public:
    int aborted = 0;

protected:
    void DoExcute() override {}
    void DoAbort() override {
        ++aborted;
        // The base class reports failure here, so the runner receives a report while it is in the
        // middle of aborting.
        Steper::DoAbort();
    }
};

class StepRunnerTest : public ::testing::Test {
protected:
    std::vector<std::shared_ptr<ManualStep>> MakeSteps(int n) {
        std::vector<std::shared_ptr<ManualStep>> steps;
        for (int i = 0; i < n; ++i) steps.push_back(std::make_shared<ManualStep>(board));
        return steps;
    }
    template <class Runner>
    void Start(Runner& runner) {
        // The progress numbers are how many steps have finished, the index of the step that
        // reported and its error code. "progress(2,1,4)" means that the second report came from
        // step 1, which failed with 4.
        runner.Excute(vela::StepSuccessCallback([this] { journal.push_back("complete"); }),
                      vela::StepFailureCallback([this](int32_t e) { journal.push_back("abort(" + std::to_string(e) + ")"); }),
                      vela::StepProgressCallback([this](int32_t f, int32_t i, int32_t e) {
                          journal.push_back("progress(" + std::to_string(f) + "," + std::to_string(i) + "," +
                                            std::to_string(e) + ")");
                      }));
    }
    // Leaves the journal empty, so the next Take returns only what happened since.
    std::vector<std::string> Take() { return std::exchange(journal, {}); }

    Board board;
    std::vector<std::string> journal;
};

using Strings = std::vector<std::string>;

TEST_F(StepRunnerTest, SerialRunnerRunsOneStepAtATime) {
    auto steps = MakeSteps(3);
    vela::SerialSteps<ManualStep> runner(steps, true);
    Start(runner);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // While step i runs, the steps up to i have been started once and the later ones not at
        // all.
        for (int j = 0; j < 3; ++j) EXPECT_EQ(steps[j]->excuted, j <= i ? 1 : 0);
        steps[i]->Succeed();
    }
    EXPECT_EQ(board.maxRunning, 1);
    EXPECT_EQ(Take(), (Strings{"progress(1,0,0)", "progress(2,1,0)", "progress(3,2,0)", "complete"}));
}

TEST_F(StepRunnerTest, ParallelRunnerKeepsUpToItsLimitRunning) {
    struct Case {
        // -1 means no limit, so all five start. 7 exceeds the number of steps and has the same
        // effect, and 0 still lets one step run at a time.
        int32_t limit;
        int startedAtOnce;
        int maxRunning;
    } cases[] = {{2, 2, 2}, {-1, 5, 5}, {7, 5, 5}, {0, 1, 1}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.limit);
        // The board belongs to the fixture and would otherwise carry the peak of the case before
        // into this one.
        board = {};
        auto steps = MakeSteps(5);
        vela::ParallelSteper<ManualStep> runner(steps, false, c.limit);
        Start(runner);
        EXPECT_EQ(runner.startedCount(), c.startedAtOnce);
        // Finish whichever step has run longest, until all are done.
        for (int done = 0; done < 5; ++done) {
            auto it = std::find_if(steps.begin(), steps.end(), [](auto& s) { return s->running(); });
            // Fails if the runner left a freed place empty although steps were still waiting; with
            // limit 0 that would show after the first success.
            ASSERT_NE(it, steps.end());
            (*it)->Succeed();
        }
        EXPECT_EQ(board.maxRunning, c.maxRunning);
        Strings all = Take();
        // Five progress reports and the completion.
        ASSERT_EQ(all.size(), 6u);
        EXPECT_EQ(all.back(), "complete");
    }
}

// Without the abort flag an error code reaches only the progress callback, and the run still ends
// with success.
TEST_F(StepRunnerTest, FailuresWithoutAbortAreReportedAndTheRunCompletes) {
    auto steps = MakeSteps(3);
    vela::SerialSteps<ManualStep> runner(steps, false);
    Start(runner);
    steps[0]->Fail(3);
    steps[1]->Succeed();
    steps[2]->Fail(5);
    EXPECT_EQ(Take(), (Strings{"progress(1,0,3)", "progress(2,1,0)", "progress(3,2,5)", "complete"}));
}

TEST_F(StepRunnerTest, AFailureAbortsTheRunWhenAsked) {
    auto steps = MakeSteps(5);
    vela::ParallelSteper<ManualStep> runner(steps, true, 3);
    Start(runner);
    steps[1]->Fail(7);
    // The failing step is reported as progress first, and only then does the run abort with the
    // same code.
    EXPECT_EQ(Take(), (Strings{"progress(1,1,7)", "abort(7)"}));
    EXPECT_EQ(steps[0]->aborted, 1);
    EXPECT_EQ(steps[1]->aborted, 0) << "the failed step has finished";
    EXPECT_EQ(steps[2]->aborted, 1);
    EXPECT_EQ(steps[3]->excuted + steps[4]->excuted, 0) << "no further step starts";
    steps[0]->Succeed(); // a late report after the abort
    EXPECT_TRUE(Take().empty());
    runner.Abort();
    EXPECT_TRUE(Take().empty()) << "a runner aborts once";
}

TEST_F(StepRunnerTest, OwnerAbortReachesExactlyTheUnfinishedSteps) {
    auto steps = MakeSteps(4);
    vela::ParallelSteper<ManualStep> runner(steps, false, 3);
    Start(runner);
    steps[2]->Succeed(); // out of start order; step 3 starts in its place
    steps[0]->Succeed(); // step 1 and 3 are still running
    Take();
    runner.Abort();
    // An abort by the owner carries -1 instead of the code of a step.
    EXPECT_EQ(Take(), (Strings{"abort(-1)"}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(steps[i]->aborted, i == 1 || i == 3 ? 1 : 0) << i;
    EXPECT_TRUE(runner.aborted());
}

TEST_F(StepRunnerTest, AbortAfterEveryStepFinishedDoesNothing) {
    auto steps = MakeSteps(2);
    vela::SerialSteps<ManualStep> runner(steps, false);
    Start(runner);
    steps[0]->Succeed();
    steps[1]->Succeed();
    Take();
    runner.Abort();
    EXPECT_TRUE(Take().empty());
    // A run that has completed is over, so a later Abort does not mark it as aborted either.
    EXPECT_FALSE(runner.aborted());
    EXPECT_EQ(steps[0]->aborted + steps[1]->aborted, 0);
}

TEST_F(StepRunnerTest, StepsThatReportInsideTheirOwnAbortAreCountedOnce) {
    std::vector<std::shared_ptr<WaitingStep>> steps{std::make_shared<WaitingStep>(), std::make_shared<WaitingStep>()};
    // Both passes use the same two steps, which is why each has been aborted twice at the end.
    for (bool abortWhenFailure : {false, true}) {
        SCOPED_TRACE(abortWhenFailure);
        vela::ParallelSteper<WaitingStep> runner(steps, abortWhenFailure, -1);
        Start(runner);
        runner.Abort();
        EXPECT_EQ(Take(), (Strings{"abort(-1)"}));
        // Failures reported from inside Abort do not count as finished steps and do not cause a
        // second abort, not even when the runner is set to abort on failure.
        EXPECT_EQ(runner.finishedCount(), 0);
    }
    EXPECT_EQ(steps[0]->aborted, 2);
}

// Steps that report from inside their own Excute: counts stay right and
// every step runs exactly once.
TEST_F(StepRunnerTest, SynchronousReportsKeepTheCounts) {
    struct Case {
        const char* name;
        // Hides the kind of runner behind MultiSteper, so one loop can check all three.
        std::function<std::unique_ptr<vela::MultiSteper<IStep>>(std::vector<std::shared_ptr<IStep>>)> make;
    } cases[] = {
        {"serial", [](auto s) { return std::make_unique<vela::SerialSteps<IStep>>(std::move(s), false); }},
        {"parallel, limit 2", [](auto s) { return std::make_unique<vela::ParallelSteper<IStep>>(std::move(s), false, 2); }},
        {"parallel, no limit", [](auto s) { return std::make_unique<vela::ParallelSteper<IStep>>(std::move(s), false, -1); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<IStep>> steps{std::make_shared<SyncStep>(), std::make_shared<SyncFailStep>(4),
                                                  std::make_shared<SyncStep>()};
        auto runner = c.make(steps);
        Start(*runner);
        // The order is the same for all three runners: a step that reports inside Excute has
        // finished before the next one starts, so even the runner without a limit handles them one
        // by one.
        EXPECT_EQ(Take(), (Strings{"progress(1,0,0)", "progress(2,1,4)", "progress(3,2,0)", "complete"}));
        EXPECT_EQ(runner->startedCount(), 3);
        EXPECT_EQ(runner->finishedCount(), 3);
    }
}

// The owner drops the runner from its last callback while the runner is
// still starting steps (run under AddressSanitizer).
TEST_F(StepRunnerTest, ARunnerDroppedByItsOwnCallbackDuringItsStartStopsThere) {
    struct Case {
        const char* name;
        bool abortWhenFailure;
        std::shared_ptr<IStep> second;
        const char* last;
    };
    const Case cases[] = {
        {"completes", false, std::make_shared<SyncStep>(), "complete"},
        {"aborts on a failure", true, std::make_shared<SyncFailStep>(3), "abort(3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Joins the run only in the aborting case, behind the failing step. Without a limit it
        // would be started next, unless the start loop stops once the runner is gone.
        auto later = std::make_shared<ManualStep>(board);
        std::vector<std::shared_ptr<IStep>> steps;
        steps.push_back(std::make_shared<SyncStep>());
        steps.push_back(c.second);
        if (c.abortWhenFailure) steps.push_back(later);
        auto runner = std::make_unique<vela::ParallelSteper<IStep>>(steps, c.abortWhenFailure, -1);
        // Destroys the runner while its own Excute is still on the stack. Once the callback
        // returns, the runner must not touch its members again.
        auto drop = [&](std::string what) {
            journal.push_back(std::move(what));
            runner.reset();
        };
        // The progress callback is left empty, so the journal shows only the last report, and the
        // runner has to cope with an empty callback.
        runner->Excute(vela::StepSuccessCallback([&] { drop("complete"); }),
                       vela::StepFailureCallback([&](int32_t e) { drop("abort(" + std::to_string(e) + ")"); }),
                       vela::StepProgressCallback());
        EXPECT_EQ(runner, nullptr);
        EXPECT_EQ(Take(), (Strings{c.last}));
        EXPECT_EQ(later->excuted, 0);
    }
}

TEST_F(StepRunnerTest, ARunnerDroppedByItsProgressCallbackReportsNothingMore) {
    std::vector<std::shared_ptr<IStep>> steps{std::make_shared<SyncStep>(), std::make_shared<SyncStep>()};
    auto runner = std::make_unique<vela::SerialSteps<IStep>>(steps, false);
    runner->Excute(vela::StepSuccessCallback([&] { journal.push_back("complete"); }), vela::StepFailureCallback(),
                   vela::StepProgressCallback([&](int32_t, int32_t, int32_t) {
                       journal.push_back("progress");
                       // The runner goes at the first of two progress reports, so neither the
                       // second step's report nor the completion may follow.
                       runner.reset();
                   }));
    EXPECT_EQ(Take(), (Strings{"progress"}));
}

// Steps that report from inside their own Excute while the owner drops the
// runner, and with it the runner's hold on the steps (run under
// AddressSanitizer): the step still inside its Excute stays alive, and a
// second report of it reaches nobody.
TEST_F(StepRunnerTest, AStepStillInsideItsExcuteOutlivesARunnerDroppedByItsReport) {
    // Reports (once or twice) at once, then looks at itself.
    class ReportingStep : public vela::Steper<> {
    public:
        explicit ReportingStep(int reports) : m_Reports(reports) {}

    protected:
        void DoExcute() override {
            // The first report may destroy the runner. The loop then still reads this step's
            // members and calls its callback again, so a step freed too early is caught here.
            for (int i = 0; i < m_Reports; ++i) m_OnSuccess();
            // Writes to the step after its last report, so even a single report is followed by an
            // access to its memory.
            ++m_Returned;
        }

    private:
        int m_Reports;
        int m_Returned = 0;
    };
    struct Case {
        const char* name;
        bool parallel;
        int reports;   // how often the first step reports
        int steps;     // a second step keeps the first report from completing the run
        bool onProgress; // the runner is dropped at its first progress, else at completion
    };
    // With two reports the first one yields "progress" and drops the runner; the second must leave
    // the journal as it is. The completion cases need a single step, because its only report has
    // to end the run.
    const Case cases[] = {
        {"serial, dropped on completion", false, 1, 1, false},
        {"parallel, dropped on completion", true, 1, 1, false},
        {"serial, dropped on the first of two reports", false, 2, 2, true},
        {"parallel, dropped on the first of two reports", true, 2, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<IStep>> steps;
        steps.push_back(std::make_shared<ReportingStep>(c.reports));
        if (c.steps > 1) steps.push_back(std::make_shared<ManualStep>(board));
        std::unique_ptr<vela::MultiSteper<IStep>> runner;
        if (c.parallel) runner = std::make_unique<vela::ParallelSteper<IStep>>(std::move(steps), false, -1);
        else runner = std::make_unique<vela::SerialSteps<IStep>>(std::move(steps), false);
        // Only the runner holds the steps now.
        auto drop = [&](const char* what) {
            journal.push_back(what);
            runner.reset();
        };
        runner->Excute(vela::StepSuccessCallback([&] { drop("complete"); }), vela::StepFailureCallback(),
                       vela::StepProgressCallback([&](int32_t, int32_t, int32_t) {
                           if (c.onProgress) drop("progress");
                       }));
        EXPECT_EQ(runner, nullptr);
        EXPECT_EQ(Take(), (Strings{c.onProgress ? "progress" : "complete"}));
    }
}

// The first two steps report while the runner is still in its start loop. The loop has to notice
// the abort by itself, since no limit holds the third step back.
TEST_F(StepRunnerTest, ASynchronousFailureAbortsBeforeLaterStepsStart) {
    board = {};
    auto late = std::make_shared<ManualStep>(board);
    std::vector<std::shared_ptr<IStep>> steps{std::make_shared<SyncStep>(), std::make_shared<SyncFailStep>(9), late};
    vela::ParallelSteper<IStep> runner(steps, true, -1);
    Start(runner);
    EXPECT_EQ(Take(), (Strings{"progress(1,0,0)", "progress(2,1,9)", "abort(9)"}));
    EXPECT_EQ(late->excuted, 0);
}

// With no steps there is no report to wait for, so completion comes from inside Excute, also with
// the limit of 0. The run is then over, and a later Abort stays silent.
TEST_F(StepRunnerTest, AnEmptyRunCompletesAtOnce) {
    vela::SerialSteps<IStep> serial({}, true);
    Start(serial);
    EXPECT_EQ(Take(), (Strings{"complete"}));
    vela::ParallelSteper<IStep> parallel({}, true, 0);
    Start(parallel);
    EXPECT_EQ(Take(), (Strings{"complete"}));
    parallel.Abort();
    EXPECT_TRUE(Take().empty());
}

// A runner is itself a step. The inner one has a step that finishes at once and one that waits,
// and its own progress is not passed on, so the outer journal stays empty. When the manual step
// succeeds, the inner runner completes, the empty one completes inside its Excute, and the last
// step follows in the same call.
TEST_F(StepRunnerTest, RunnersNest) {
    auto manual = std::make_shared<ManualStep>(board);
    auto inner = std::make_shared<vela::ParallelSteper<IStep>>(
        std::vector<std::shared_ptr<IStep>>{std::make_shared<SyncStep>(), manual}, true, -1);
    auto empty = std::make_shared<vela::SerialSteps<IStep>>(std::vector<std::shared_ptr<IStep>>{}, true);
    vela::SerialSteps<IStep> outer({inner, empty, std::make_shared<SyncStep>()}, true);
    Start(outer);
    EXPECT_TRUE(Take().empty());
    manual->Succeed();
    EXPECT_EQ(Take(), (Strings{"progress(1,0,0)", "progress(2,1,0)", "progress(3,2,0)", "complete"}));
}

TEST_F(StepRunnerTest, ReportsFromAnEarlierRunOrTwiceFromOneStepAreIgnored) {
    auto steps = MakeSteps(2);
    vela::ParallelSteper<ManualStep> runner(steps, false, -1);
    Start(runner);
    // Must be copied before the restart, which gives the steps new callbacks.
    const vela::StepSuccessCallback staleSuccess = steps[0]->successCallback();
    Start(runner); // restarts: steps run again with new callbacks
    steps[0]->Succeed();
    steps[0]->Succeed(); // twice
    EXPECT_EQ(Take(), (Strings{"progress(1,0,0)"}));
    // Belongs to the first run. Counting it would bring the number of finished steps to two and
    // complete the second run while step 1 is still running.
    staleSuccess();
    EXPECT_TRUE(Take().empty());
    steps[1]->Succeed();
    EXPECT_EQ(Take(), (Strings{"progress(2,1,0)", "complete"}));
}

// An abort is final for the runner: Start afterwards runs no step and reports neither completion
// nor another abort. The single execution of step 0 comes from the first run.
TEST_F(StepRunnerTest, AnAbortedRunnerStartsNothingAgain) {
    auto steps = MakeSteps(2);
    vela::SerialSteps<ManualStep> runner(steps, false);
    Start(runner);
    runner.Abort();
    Take();
    Start(runner);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(steps[0]->excuted, 1);
    EXPECT_EQ(steps[1]->excuted, 0);
}

TEST(Steper, DefaultsSucceedAtOnceAndAbortWithMinusOne) {
    std::vector<std::string> journal;
    SyncStep plain;
    plain.Excute(vela::StepSuccessCallback([&] { journal.push_back("ok"); }),
                 vela::StepFailureCallback([&](int32_t e) { journal.push_back(std::to_string(e)); }));
    // A lone step does not remember that it has already succeeded, so Abort still calls the
    // failure callback with -1. Ignoring such extra reports is the job of the runners.
    plain.Abort();

    struct Valued : vela::Steper<std::string> {};
    Valued valued;
    valued.Excute(Valued::SuccessCallback([&](const std::string& v) { journal.push_back("value[" + v + "]"); }),
                  vela::StepFailureCallback([&](int32_t e) { journal.push_back(std::to_string(e)); }));
    valued.Abort();
    EXPECT_EQ(journal, (std::vector<std::string>{"ok", "-1", "value[]", "-1"}));
}

TEST(Steper, ASuccessReachesProgressAsOkAndAnOwnersAbortReachesOnAbortAsAbort) {
    std::vector<int32_t> codes;
    vela::SerialSteps<IStep> runner({std::make_shared<SyncStep>(), std::make_shared<WaitingStep>()}, false);
    runner.Excute(vela::StepSuccessCallback(), vela::StepFailureCallback([&](int32_t e) { codes.push_back(e); }),
                  vela::StepProgressCallback([&](int32_t, int32_t, int32_t e) { codes.push_back(e); }));
    runner.Abort();
    // The waiting step also reports failure from inside its Abort, yet ABORT appears only once:
    // the runner passes it to the failure callback and makes no progress report of it.
    EXPECT_EQ(codes, (std::vector<int32_t>{StepErrorCode::OK, StepErrorCode::ABORT}));
}

} // namespace
