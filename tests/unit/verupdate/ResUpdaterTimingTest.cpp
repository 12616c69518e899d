// The resource updater's timing on the manual clock with the scripted
// transport: the stall rule of the download phase, the copies in flight, and
// the free-space check that runs before any transfer.
#include "engine/core/Behaviour.h"
#include "engine/core/Debug.h"
#include "engine/core/File.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "framework/core/Config.h"
#include "framework/verupdate/ResUpdater.h"
#include "framework/verupdate/VerUpdatePathUtility.h"
#include "framework/verupdate/WorkListJournal.h"
#include "tests/support/TestResources.h"
#include "tests/support/VerUpdateRecorders.h"
#include "tests/unit/verupdate/VerUpdateFixture.h"

#include <cerrno>
#include <limits>
#include <optional>

namespace {

using vela::test::ResListOf;
using vela::test::TestRes;

// A run is a frame task on a host object: Serve registers the answers, Start launches the updater
// and RunToEnd advances the clock until the task stops.
class ResUpdaterTimingTest : public vela::test::VerUpdateTest {
protected:
    void SetUp() override {
        VerUpdateTest::SetUp();
        host = engine::GameObject::Create("UpdateHost")->AddComponent<engine::Behaviour>();
    }
    void TearDown() override {
        // The updater and the host go before the base fixture is taken down, so the next SetUp
        // starts with a new host.
        updater.reset();
        host.reset();
        VerUpdateTest::TearDown();
    }

    // The address is built from the resource's name rather than its path. seconds is the delay
    // before the answer begins; a rate of 0 delivers the body at once.
    TestRes Serve(const std::string& path, const std::string& content, double seconds, double bytesPerSecond = 0) {
        TestRes res = vela::test::MakeTestRes(path, content);
        net->Respond(std::string(kResUpdateURL) + "/GP/" + res.name(),
                     engine::ScriptedResponse::Ok(content).After(seconds).Streamed(bytesPerSecond));
        return res;
    }
    void Start(std::shared_ptr<vela::VersionedResManifestTxt::ResList> target) {
        updater = std::make_shared<vela::ResUpdater>();
        updater->Init(nullptr, std::move(target), nullptr, displayer);
        // The handle is what tells RunToEnd that the run is over. Init comes first because DoStart
        // works on the lists and the displayer given there.
        task = host->StartFrameTask(updater->DoStart());
    }
    // Runs until the run ends; the clock's time then.
    double RunToEnd(double maxSeconds = 600) {
        // A failed expectation does not stop the test, so the time is returned even when the limit
        // was reached.
        EXPECT_TRUE(RunUntil([&] { return !task.IsRunning(); }, maxSeconds));
        return engine::Time::time();
    }

    // Log and displayer are created once per test and not renewed by SetUp, so a test that loops
    // over cases must clear what it reads from them.
    engine::LogCapture log;
    std::shared_ptr<engine::Behaviour> host;
    std::shared_ptr<vela::ResUpdater> updater;
    std::shared_ptr<vela::test::RecordingDisplayer> displayer = std::make_shared<vela::test::RecordingDisplayer>();
    engine::FrameTaskHandle task;
};

TEST_F(ResUpdaterTimingTest, DownloadsGiveUpTenSecondsAfterTheLastByte) {
    TestRes first = Serve("RawFiles/a.txt", "a", 1.0);
    TestRes second = Serve("RawFiles/b.txt", "b", 2.0);
    TestRes stuck = Serve("RawFiles/c.txt", "c", 40.0);
    Start(ResListOf({first, second, stuck}));
    double end = RunToEnd();

    EXPECT_FALSE(updater->IsFinalSuccess());
    EXPECT_GT(end, 12.0);
    EXPECT_LT(end, 12.0 + 6 * kDt);
    EXPECT_TRUE(log.Contains("hasItemError: False, waitTimeout: True, complete:False"));
    EXPECT_EQ(displayer->downloadsCompleted(), 2);
    EXPECT_EQ(updater->failureReason().rfind("no data came for 10 seconds (the last attempt: ", 0), 0u) << updater->failureReason();
    // The stuck download was cancelled: its answer, when it comes, is not stored.
    RunSeconds(40);
    EXPECT_FALSE(engine::File::Exists(vela::Config::tempCacheResDir() + "/" + stuck.name()));
}

// The stall rule: no byte for ten seconds, or less than the least rate over
// thirty, counted from the phase start; a slow link that keeps delivering is
// never cut, a trickle is.
TEST_F(ResUpdaterTimingTest, TheStallClockRunsFromThePhaseStartAndBytesResetIt) {
    using engine::ScriptedResponse;
    struct File {
        double delay;
        double bytesPerSecond; // 0: at once
        size_t stallAfter;     // 0: never
        size_t size = 2000;
    };
    struct Case {
        const char* name;
        std::vector<File> files;
        bool succeeds;
        double endsAfter, endsBefore;
    } cases[] = {
        {"no byte at all: ten seconds after the start", {{30, 0, 0}}, false, 10, 10.5},
        // One completes at once, the others need 40 seconds each but never pause (1.5 KiB a second together).
        {"a slow link that keeps delivering completes",
         {{0, 0, 0}, {0, 500, 0, 20000}, {0, 500, 0, 20000}, {0, 500, 0, 20000}}, true, 40, 41},
        {"bytes for twenty seconds, then none: ten seconds after the last", {{0, 50, 1000}}, false, 30, 30.5},
        // Never ten seconds without a byte, but far below the least rate over thirty.
        {"a trickle of 2 bytes every 1.5 seconds: thirty seconds after the start", {{0, 4.0 / 3.0, 0}}, false, 30, 30.5},
        {"a link below the least rate together: thirty seconds after the start", {{0, 100, 0, 20000}, {0, 100, 0, 20000}},
         false, 30, 30.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::vector<TestRes> files;
        for (size_t i = 0; i < c.files.size(); ++i) {
            const File& f = c.files[i];
            TestRes res = vela::test::MakeTestRes("RawFiles/f" + std::to_string(i) + ".bin",
                                                  vela::test::Pattern(f.size, static_cast<int>(i)));
            ScriptedResponse answer = ScriptedResponse::Ok(res.content).After(f.delay).Streamed(f.bytesPerSecond);
            if (f.stallAfter > 0) answer = answer.StalledAfter(f.stallAfter);
            net->Respond(std::string(kResUpdateURL) + "/GP/" + res.name(), answer);
            files.push_back(res);
        }
        log.Clear();
        const double start = engine::Time::time();
        Start(ResListOf(files));
        // Until the download phase ends (the steps after it take frames of their own).
        ASSERT_TRUE(RunUntil([&] { return log.Contains("hasItemError: "); }));
        const double took = engine::Time::time() - start;
        RunToEnd();
        EXPECT_EQ(updater->IsFinalSuccess(), c.succeeds);
        EXPECT_GT(took, c.endsAfter);
        EXPECT_LT(took, c.endsBefore);
        if (!c.succeeds) {
            EXPECT_TRUE(log.Contains("hasItemError: False, waitTimeout: True, complete:False"));
            EXPECT_TRUE(updater->failureReason() == "no data came for 10 seconds" ||
                        updater->failureReason().rfind("the downloads trickled: ", 0) == 0)
                << updater->failureReason();
        }
        TearDown();
    }
}

TEST_F(ResUpdaterTimingTest, DownloadsThatCompleteTogetherAreFlushedAndRecordedInOnePass) {
    // Three waves of ten downloads, each wave ending in one frame. A flush
    // pass costs the file system a commit of its journal: a wave must not
    // be split into a pass for its first download and one for the rest.
    std::vector<TestRes> files;
    for (int i = 0; i < 30; ++i) files.push_back(Serve("RawFiles/w" + std::to_string(i) + ".txt", vela::test::Pattern(100, i), 0.5));
    const std::string journal = vela::WorkListJournal::PathFor(vela::VerUpdatePathUtility::downloadListTxtPath());
    Start(ResListOf(files));
    std::vector<size_t> recordedAtOnce;
    size_t recorded = 0;
    for (int frame = 0; frame < 600 && task.IsRunning(); ++frame) {
        RunSeconds(kDt);
        if (!engine::File::Exists(journal)) continue; // not yet, or replaced by the list
        const size_t now = vela::WorkListJournal::Read(journal).size();
        if (now > recorded) recordedAtOnce.push_back(now - recorded);
        recorded = now;
    }
    ASSERT_TRUE(updater->IsFinalSuccess());
    // (The last wave ends the phase, whose list then replaces the journal.)
    ASSERT_GE(recordedAtOnce.size(), 2u);
    for (size_t n : recordedAtOnce) EXPECT_EQ(n, 10u) << "a pass takes the whole wave";
}

// A failure's reason says what happened beyond its type and code.
TEST_F(ResUpdaterTimingTest, AFailureNamesItsCause) {
    using engine::ScriptedResponse;
    struct Case {
        const char* name;
        std::optional<ScriptedResponse> first; // then `answer` for every later request
        ScriptedResponse answer;
        std::string reason; // "{0}": the file's name; ending in a space: its start
    } cases[] = {
        {"the server went away mid-file", ScriptedResponse::Ok(vela::test::Pattern(20000, 1)).DroppedAfter(8000),
         ScriptedResponse::Failure(),
         "no data came for 10 seconds (the last attempt: the connection was closed after 8000 of 20000 bytes, then no answer"},
        {"no server", std::nullopt, ScriptedResponse::Failure(), "no data came for 10 seconds (the last attempt: no answer"},
        {"other bytes", std::nullopt, ScriptedResponse::Ok(vela::test::Pattern(20000, 2)),
         "MultiCrc32Error 0 for {0}: the body's CRC-32 is "},
        {"a missing file", std::nullopt, ScriptedResponse::Status(404), "HttpError 404 for {0}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        TestRes file = vela::test::MakeTestRes("RawFiles/f.bin", vela::test::Pattern(20000, 1));
        if (c.first) net->RespondOnce(std::string(kResUpdateURL) + "/GP/" + file.name(), *c.first);
        net->Respond(std::string(kResUpdateURL) + "/GP/" + file.name(), c.answer);
        Start(ResListOf({file}));
        RunToEnd();
        EXPECT_FALSE(updater->IsFinalSuccess());
        const std::string expected = engine::Format(c.reason, file.name());
        EXPECT_EQ(updater->failureReason().substr(0, expected.size()), expected) << updater->failureReason();
        if (c.reason.back() == '}') {
            EXPECT_EQ(updater->failureReason(), expected);
        }
        TearDown();
    }
}

TEST_F(ResUpdaterTimingTest, TheSizeFigureShowsTheBytesOfAFileStillArriving) {
    // One large file on a slow link, and a small one that completes at once.
    TestRes large = Serve("RawFiles/large.bin", vela::test::Pattern(20000, 1), 0, 1000);
    TestRes small = Serve("RawFiles/small.bin", vela::test::Pattern(1000, 2), 0);
    Start(ResListOf({large, small}));
    ASSERT_TRUE(RunUntil([&] { return updater->transferPhase() == vela::VerUpdatePhase::DownloadFileList; }));
    const double start = engine::Time::time();
    int32_t before = 0;
    for (int i = 0; i < 5; ++i) { // every two seconds
        SCOPED_TRACE(i);
        RunSeconds(2);
        ASSERT_FALSE(displayer->downloadProgress.empty());
        const auto& last = displayer->downloadProgress.back();
        EXPECT_EQ(last.totalCount, 2);
        EXPECT_EQ(last.completedIndex, 1) << "the file count counts completed files only";
        EXPECT_EQ(last.totalSize, 21000);
        // The small file, and a thousand bytes a second of the large one.
        EXPECT_NEAR(last.completedSize, 1000 + 1000 * (engine::Time::time() - start), 500);
        EXPECT_GT(last.completedSize, before);
        before = last.completedSize;
    }
    RunToEnd();
    ASSERT_TRUE(updater->IsFinalSuccess());
    EXPECT_EQ(displayer->downloadProgress.back(), (vela::test::Progress{2, 2, 21000, 21000}));
    int32_t previous = 0;
    for (const auto& p : displayer->downloadProgress) {
        EXPECT_GE(p.completedSize, previous) << "never goes back";
        previous = p.completedSize;
    }
}

TEST_F(ResUpdaterTimingTest, AServerThatGoesAwayIsTriedAgainWithPausesWithinTheStallWindow) {
    using engine::ScriptedResponse;
    const std::string kBody = vela::test::Pattern(100, 7);
    struct Case {
        const char* name;
        std::vector<ScriptedResponse> first; // answers before the standing one
        std::optional<ScriptedResponse> then; // none: the server stays away
        bool succeeds;
        double endsAfter, endsBefore;
        size_t minRequests;
        double startsAt = 0; // app time when the update starts
    } cases[] = {
        {"refused five times (six seconds), then back", {5, ScriptedResponse::Failure()}, ScriptedResponse::Ok(kBody), true, 3, 8, 6},
        {"the same, long after the app started", {5, ScriptedResponse::Failure()}, ScriptedResponse::Ok(kBody), true, 3, 8, 6, 60},
        {"time-out answers for a moment", {3, ScriptedResponse::Status(504)}, ScriptedResponse::Ok(kBody), true, 1, 4, 4},
        {"gone for good: the stall rule ends it", {}, std::nullopt, false, 10, 10.5 + 3 * kDt, 6},
        // Bytes come for ever, but none nearer the end: the window closes 10 s
        // after the first attempt, at the latest one pause later.
        {"cut off at the same byte every time: the retry window closes", {},
         ScriptedResponse::Ok(kBody).DroppedAfter(40), false, 10, 10 + vela::FileFetcher::kRetryCD + 3 * kDt, 6},
        {"cut off a little further each time, then whole",
         {ScriptedResponse::Ok(kBody).DroppedAfter(20), ScriptedResponse::Ok(kBody).DroppedAfter(50),
          ScriptedResponse::Ok(kBody).DroppedAfter(80)},
         ScriptedResponse::Ok(kBody), true, 0, 8, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        RunSeconds(c.startsAt);
        TestRes res = vela::test::MakeTestRes("RawFiles/x.txt", kBody);
        const std::string url = std::string(kResUpdateURL) + "/GP/" + res.name();
        for (const auto& answer : c.first) net->RespondOnce(url, answer);
        if (c.then) net->Respond(url, *c.then);
        log.Clear();
        const double start = engine::Time::time();
        Start(ResListOf({res}));
        ASSERT_TRUE(RunUntil([&] { return log.Contains("hasItemError: "); }));
        const double took = engine::Time::time() - start;
        RunToEnd();
        EXPECT_EQ(updater->IsFinalSuccess(), c.succeeds) << updater->failureReason();
        EXPECT_GT(took, c.endsAfter);
        EXPECT_LT(took, c.endsBefore);
        EXPECT_GE(net->RequestCount(url), c.minRequests);
        // The pauses grow: no two attempts closer than the first pause.
        const auto& sent = net->requests();
        for (size_t i = 1; i < sent.size(); ++i)
            EXPECT_GE(sent[i].sentAt - sent[i - 1].sentAt, vela::FileFetcher::kFirstRetryBackoff - 1e-6) << i;
        TearDown();
    }
}

TEST_F(ResUpdaterTimingTest, TwentyCopiesRunAtATime) {
    std::vector<TestRes> files;
    // Five files more than the limit, so some copies have to wait for a free place.
    for (int i = 0; i < 25; ++i) files.push_back(Serve("RawFiles/f" + std::to_string(i) + ".txt", vela::test::Pattern(100, i), 0.5));
    Start(ResListOf(files));
    RunToEnd();
    ASSERT_TRUE(updater->IsFinalSuccess());

    // Despite its name, started holds the copies in flight: a start line adds one and a completion
    // line takes one away. Twenty starts before the first completion give a peak of 20; a
    // completion then drops it to 19 and the next start brings it back.
    int started = 0, maxInFlight = 0;
    for (const auto& line : log.Messages()) {
        // rfind with position 0 can match only at the beginning, which makes it a prefix test.
        if (line.rfind("【→→→】Copying item", 0) == 0) maxInFlight = std::max(maxInFlight, ++started);
        if (line.rfind("【√√√】Copy item completed", 0) == 0) --started;
    }
    EXPECT_EQ(maxInFlight, 20);
    EXPECT_EQ(displayer->copiesCompleted(), 25);
}

TEST_F(ResUpdaterTimingTest, ARunThatCannotFitIntoTheFreeSpaceFailsBeforeAnyTransfer) {
    // Sizes are what the manifest says; no such files are ever fetched.
    const int64_t free = engine::Directory::FreeSpace(vela::Config::tempCacheResDir());
    // The division rounds down, so adding two puts the total more than one whole file above the
    // free space. With 10 GiB free the quotient is 5 and the count 7, about 14 GiB in all. The
    // margin also covers space freed before the updater measures it.
    const int count = static_cast<int>(free / std::numeric_limits<int32_t>::max()) + 2;
    auto target = std::make_shared<vela::VersionedResManifestTxt::ResList>();
    for (int i = 0; i < count; ++i) {
        // Room for 32 hex digits and the terminating zero. The index is the value printed, so each
        // entry gets its own checksum string.
        char md5[33];
        std::snprintf(md5, sizeof md5, "%032x", i);
        target->push_back(std::make_shared<vela::VersionedRes>("RawFiles/huge" + std::to_string(i) + ".bin",
                                                               std::numeric_limits<int32_t>::max(), md5, 1));
    }
    Start(target);
    RunToEnd();

    EXPECT_FALSE(updater->IsFinalSuccess());
    EXPECT_EQ(updater->downloadItemErrorType(), vela::DownloadFileErrorType::IOError);
    // The shortage is reported as an ordinary I/O error, with the system's "no space left on
    // device" code telling it apart.
    EXPECT_EQ(updater->downloadItemErrorCode(), ENOSPC);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "Not enough free space for the resource update"));
    EXPECT_TRUE(net->requests().empty());
    // The displayer saw no phase begin, so the check comes before the first one is announced.
    EXPECT_TRUE(displayer->phases.empty());
}

} // namespace
