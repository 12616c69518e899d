// The resource updater's runs over libcurl: what is downloaded, copied and
// deleted, when the work lists are saved, and how a later run resumes.
#include "tests/integration/resupdate/ResUpdateFixture.h"

#include "engine/assets/ZipArchive.h"
#include "engine/core/FileWorkers.h"
#include "framework/assets/EncryptUtility.h"
#include "framework/core/Config.h"
#include "framework/verupdate/ResFileCheck.h"
#include "tests/support/Command.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <regex>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using vela::DownloadFileErrorType;
using vela::VerUpdatePhase;
using vela::test::Pattern;
using vela::test::Progress;
using vela::test::ResListOf;
using vela::test::TestRes;
using vela::test::TestResponse;

// These tests drive the updater frame by frame through the fixture, then compare what the server
// was asked for with what lies in the cache and the hot-update directory and with what the
// displayer and the log recorded. A second Start in a test begins from the lists and files the
// first run left on disk, so the order of runs, deletions and writes between them is the scenario
// itself. The server's request counts add up over all runs of a test, so resumed runs are judged
// by the difference from a count taken before them.
class ResUpdaterOverCurlTest : public vela::test::ResUpdateOverCurlTest {};

TEST_F(ResUpdaterOverCurlTest, FirstInstallDownloadsAndCopiesEveryDistinctFile) {
    TestRes a = Serve("RawFiles/a.txt", "alpha");
    // A bundle is checked as an archive before it is installed.
    engine::detail::ZipWriter bundle;
    bundle.Add("BundleIndex.json", engine::Bytes{'{', '}'});
    const std::string asset = vela::test::Pattern(3000, 1);
    bundle.Add("asset", engine::Bytes(asset.begin(), asset.end()));
    const engine::Bytes bundleBytes = bundle.Finish();
    TestRes b = Serve("AssetBundles/ui.vbundle", std::string(bundleBytes.begin(), bundleBytes.end()));
    TestRes sameAsA = vela::test::MakeTestRes("RawFiles/copy/of-a.txt", "alpha"); // one versioned file for both
    Start(nullptr, ResListOf({a, b, sameAsA}));
    ASSERT_TRUE(RunToEnd());

    EXPECT_TRUE(updater->IsFinalSuccess());
    EXPECT_EQ(server.RequestCount(ServedPath(a)), 1u);
    EXPECT_EQ(server.RequestCount(ServedPath(b)), 1u);
    for (const TestRes* res : {&a, &b}) {
        SCOPED_TRACE(res->entry->filePath());
        EXPECT_EQ(engine::File::ReadAllText(HotPath(*res)), res->content);
        // On one file system the copy is the cache's file under a second name.
        struct stat cached {}, hot {};
        ASSERT_EQ(::stat(CachePath(*res).c_str(), &cached), 0);
        ASSERT_EQ(::stat(HotPath(*res).c_str(), &hot), 0);
        EXPECT_EQ(hot.st_ino, cached.st_ino);
    }
    EXPECT_EQ(displayer->phases, (std::vector<VerUpdatePhase>{VerUpdatePhase::DownloadFileList, VerUpdatePhase::CopyFileList}));
    const int32_t bytes = static_cast<int32_t>(a.content.size() + b.content.size());
    EXPECT_EQ(displayer->downloadProgress.front(), (Progress{2, 0, bytes, 0}));
    EXPECT_EQ(displayer->downloadProgress.back(), (Progress{2, 2, bytes, bytes}));
    EXPECT_EQ(displayer->copyProgress.back(), (Progress{2, 2, bytes, bytes}));
    EXPECT_TRUE(updater->obsoleteList().empty());
    EXPECT_FALSE(log.Contains("【×××】"));
    EXPECT_EQ(alerter.alerts, 0);
}

// On one file system a copy is a hard link to its download and takes no room:
// 120 MiB of new files update on a volume of 200 MiB. The test runs the
// update in a child, on a tmpfs of that size mounted over the player's
// directories.
TEST_F(ResUpdaterOverCurlTest, AnUpdateOfMoreThanHalfAVolumeFitsWhereItsCopiesAreLinks) {
    constexpr const char* kChild = "VELA_SMALL_VOLUME_CHILD";
    if (!InChild(kChild)) {
        // A mount namespace of the child's own: what it mounts goes with it.
        ChildRun run = RunThisTestInChild({"/usr/bin/unshare", "--mount", "--propagation", "private"}, kChild);
        if (run.exitCode != 0 && run.output.rfind("unshare: ", 0) == 0) GTEST_SKIP() << "no mount namespace here: " << run.output;
        if (run.output.find("cannot mount the volume") != std::string::npos) GTEST_SKIP() << run.output;
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
        return;
    }
    const std::string root = engine::Path::GetDirectoryName(engine::Application::persistentDataPath());
    if (::mount("tmpfs", root.c_str(), "tmpfs", 0, "size=200m") != 0)
        GTEST_SKIP() << "cannot mount the volume: " << std::strerror(errno);
    vela::test::VerUpdatePlayer::Reset(server.Url("/api"), server.Url("/res"));
    ASSERT_LE(engine::Directory::FreeSpace(vela::Config::hotUpdateResDir()), 200 << 20);

    // Served from a directory of the test's own disk, not from memory.
    vela::test::TempDir served;
    std::vector<TestRes> files;
    for (int i = 0; i < 6; ++i) {
        TestRes res = vela::test::MakeTestRes("RawFiles/big" + std::to_string(i) + ".bin", Pattern(20 << 20, i));
        engine::File::WriteAllText(served.Sub(res.name()), res.content);
        res.content.clear();
        files.push_back(res);
    }
    server.ServeDirectory("/res/GP", served.path());
    Start(nullptr, ResListOf(files));
    ASSERT_TRUE(RunToEnd(std::chrono::seconds(200)));
    EXPECT_TRUE(updater->IsFinalSuccess()) << updater->failureReason();
    EXPECT_FALSE(log.Contains(engine::LogType::Error, "Not enough free space")) << testing::PrintToString(log.Messages());
    for (const auto& f : files) EXPECT_TRUE(vela::ResFileCheck::Matches(HotPath(f), *f.entry)) << f.name();
}

// A run that takes over an earlier run's copies checks them again on the file
// workers: the main thread, whose frames it would hold up, opens none of them.
// The test runs twice the same update in a child under strace, which tells
// the threads apart.
TEST_F(ResUpdaterOverCurlTest, CopiesOfAnEarlierRunAreCheckedAgainOffTheMainThread) {
    constexpr const char* kChild = "VELA_TRACED_CHILD";
    const std::string marker = "/nonexistent-vela-second-run";
    std::vector<TestRes> files = ServeMany(30, false);
    if (InChild(kChild)) {
        for (int run = 0; run < 2; ++run) {
            // Where the trace of the second run starts: an open is an openat on
            // every machine (arm64 has no access call; its C library makes faccessat).
            if (run == 1) ::open(marker.c_str(), O_RDONLY | O_CLOEXEC);
            Start(nullptr, ResListOf(files));
            ASSERT_TRUE(RunToEnd());
            ASSERT_TRUE(updater->IsFinalSuccess()) << updater->failureReason();
        }
        ASSERT_EQ(SavedCopies(), 30);
        ASSERT_TRUE(log.Contains("copyItemList.Count: 0"));
        return;
    }
    if (vela::test::RunCommand("strace -V >/dev/null 2>&1").exitCode != 0) GTEST_SKIP() << "strace is not installed";
    vela::test::TempDir out;
    const std::string trace = out.Sub("strace.txt");
    ChildRun run = RunThisTestInChild({"/usr/bin/strace", "-f", "-qq", "-o", trace, "-e", "trace=openat,access"}, kChild);
    if (run.exitCode != 0 && run.output.find("PTRACE") != std::string::npos) GTEST_SKIP() << "strace cannot trace here: " << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;

    std::string mainThread;
    int onWorkers = 0;
    std::vector<std::string> onMain;
    std::istringstream lines(engine::File::ReadAllText(trace));
    const std::regex call(R"re(^(\d+)\s+(openat|access)\((?:AT_FDCWD, )?"([^"]*)")re");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, call)) continue;
        if (m[3] == marker) mainThread = m[1];
        if (mainThread.empty() || m[2] != "openat") continue;
        const std::string name = engine::Path::GetFileName(m[3]);
        const bool copied = engine::Path::GetFileName(engine::Path::GetDirectoryName(m[3])) == "MyRes" &&
                            engine::Path::GetFileName(engine::Path::GetDirectoryName(engine::Path::GetDirectoryName(m[3]))) == "data" &&
                            std::any_of(files.begin(), files.end(), [&](const TestRes& f) { return f.name() == name; });
        if (!copied) continue;
        if (m[1] == mainThread) onMain.push_back(m[3]);
        else ++onWorkers;
    }
    ASSERT_FALSE(mainThread.empty()) << "the second run is marked in the trace";
    EXPECT_GE(onWorkers, 30) << "every copy is read again, on a worker";
    EXPECT_TRUE(onMain.empty()) << testing::PrintToString(onMain);
}

// The installed manifest is lost (no current list) but its files are still
// in the hot-update directory: those that pass the content check are kept,
// neither downloaded nor copied; a damaged one (same size, other bytes), a
// short one and a missing one are fetched.
TEST_F(ResUpdaterOverCurlTest, FilesAlreadyInTheHotUpdateDirectoryAreKeptWhenTheInstalledManifestIsLost) {
    std::vector<TestRes> files = ServeMany(30, false);
    for (size_t i = 0; i < files.size(); ++i) {
        std::string content = files[i].content;
        if (i == 0) content[content.size() / 2] ^= 0x5a; // damaged
        if (i == 1) content.pop_back();                  // short
        if (i == 2) continue;                            // missing
        engine::File::WriteAllText(HotPath(files[i]), content);
    }
    Start(nullptr, ResListOf(files));
    ASSERT_TRUE(RunToEnd());
    ASSERT_TRUE(updater->IsFinalSuccess()) << updater->failureReason();
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(server.RequestCount(ServedPath(files[i])), i < 3 ? 1u : 0u);
        EXPECT_EQ(engine::File::ReadAllText(HotPath(files[i])), files[i].content);
    }
    EXPECT_TRUE(log.Contains("copyItemList.Count: 3"));
    EXPECT_EQ(displayer->downloadProgress.front().totalCount, 3);
}

// The current and target lists are compared by versioned file, not by path. Deletion is a separate
// step after the run, and it must leave out built-in entries even when the target no longer names
// them.
TEST_F(ResUpdaterOverCurlTest, UpdateDownloadsNewFilesAndDeletesObsoleteOnesButNeverBuiltInOnes) {
    TestRes kept = Serve("RawFiles/kept.txt", "kept");
    TestRes builtIn = vela::test::MakeTestRes("RawFiles/builtin.txt", "ships in the package");
    TestRes obsolete = vela::test::MakeTestRes("RawFiles/old.txt", "old content");
    TestRes added = Serve("RawFiles/new.txt", "new content");
    TestRes moved = vela::test::MakeTestRes("RawFiles/elsewhere/kept.txt", "kept"); // only its path changed
    for (const TestRes* res : {&kept, &builtIn, &obsolete}) engine::File::WriteAllText(HotPath(*res), res->content);

    auto cur = ResListOf({kept, builtIn, obsolete});
    (*cur)[1]->isBuiltIn(true);
    Start(cur, ResListOf({moved, added}));
    ASSERT_TRUE(RunToEnd());

    EXPECT_TRUE(updater->IsFinalSuccess());
    // The moved entry has the content of the installed file, so it resolves to the same versioned
    // file and costs no request; only the added file is fetched.
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.RequestCount(ServedPath(added)), 1u);
    EXPECT_EQ(engine::File::ReadAllText(HotPath(added)), added.content);
    EXPECT_TRUE(engine::File::Exists(HotPath(obsolete))) << "obsolete files stay until the target manifest is installed";

    // DoStart leaves obsolete files alone, so the deletion is started as a task of its own on the
    // same updater, which still holds the obsolete list from the finished run.
    task = host->StartFrameTask(updater->DoDeleteUnused());
    ASSERT_TRUE(RunToEnd());
    EXPECT_TRUE(engine::File::Exists(HotPath(kept)));
    EXPECT_TRUE(engine::File::Exists(HotPath(builtIn)));
    EXPECT_FALSE(engine::File::Exists(HotPath(obsolete)));
    EXPECT_TRUE(log.Contains("【×××】Delete item... : " + HotPath(obsolete)));
    EXPECT_FALSE(log.Contains("【×××】Delete item... : " + HotPath(builtIn)));
}

TEST_F(ResUpdaterOverCurlTest, NothingToDoReportsZeroOfZeroAndSucceeds) {
    TestRes a = vela::test::MakeTestRes("RawFiles/a.txt", "a");
    TestRes b = vela::test::MakeTestRes("RawFiles/b.txt", "b");
    // The same two files in reverse order: the comparison must not depend on the order of entries.
    Start(ResListOf({a, b}), ResListOf({b, a}));
    ASSERT_TRUE(RunToEnd());

    EXPECT_TRUE(updater->IsFinalSuccess());
    EXPECT_TRUE(server.requests().empty());
    // Exactly one report is expected for each phase, so an empty phase still tells the displayer
    // about itself instead of being skipped.
    EXPECT_EQ(displayer->downloadProgress, (std::vector<Progress>{{0, 0, 0, 0}}));
    EXPECT_EQ(displayer->copyProgress, (std::vector<Progress>{{0, 0, 0, 0}}));
    EXPECT_TRUE(log.Contains("hasItemError: False, waitTimeout: False, complete:True"));
}

TEST_F(ResUpdaterOverCurlTest, TwentyFiveDownloadsRunTenAtATimeAndEveryCompletionIsRecordedWithoutRewritingTheList) {
    std::vector<TestRes> files = ServeMany(25, true);
    Start(nullptr, ResListOf(files));
    ASSERT_TRUE(vela::test::RunRealFramesUntil([&] { return server.requests().size() >= 10; }));
    vela::test::RunRealFramesFor(150ms);
    EXPECT_EQ(server.requests().size(), 10u) << "ten downloads in flight, no more";
    EXPECT_EQ(SavedDownloads(), 0);

    for (int i = 0; i < 25; ++i) {
        SCOPED_TRACE(testing::Message() << "completion " << i + 1);
        server.OpenGate(Gate(i));
        ASSERT_TRUE(vela::test::RunRealFramesUntil([&] { return displayer->downloadsCompleted() == i + 1; }));
        // Recorded (the list with its journal, as a resumed run reads it) once
        // the pass that flushes it ends, a few frames later.
        ASSERT_TRUE(vela::test::RunRealFramesUntil([&] { return SavedDownloads() == i + 1; }));
        if (i + 1 < 25) { // (the last one ends the phase)
            EXPECT_EQ(CompletedIn<vela::DownloadListTxt>(vela::VerUpdatePathUtility::downloadListTxtPath()), 0)
                << "the list itself is written only when the phase starts and ends";
        }
        EXPECT_LE(server.requests().size(), static_cast<size_t>(std::min(25, i + 1 + 10)));
    }
    ASSERT_TRUE(RunToEnd());
    EXPECT_TRUE(updater->IsFinalSuccess());
    EXPECT_EQ(CompletedIn<vela::DownloadListTxt>(vela::VerUpdatePathUtility::downloadListTxtPath()), 25) << "written whole at the end";
    EXPECT_FALSE(engine::File::Exists(vela::WorkListJournal::PathFor(vela::VerUpdatePathUtility::downloadListTxtPath())));
    EXPECT_EQ(SavedCopies(), 25);
    EXPECT_TRUE(log.Contains("【√√√】Download item completed! countProgress: 25/25"));
}

// A failure ends the phase for the downloads in flight too, but what completed before it must
// survive into the next run.
TEST_F(ResUpdaterOverCurlTest, OneFailedDownloadAmongThirtyCancelsTheRestAndTheNextRunFetchesOnlyWhatDidNotComplete) {
    // This replaces the gated answer that ServeMany set for the file, so it has to come after that
    // call. Files 0 to 9 start at once and completion n starts file number n + 10, so the 16th
    // starts the 26th, which is index 25.
    std::vector<TestRes> files = ServeMany(30, true);
    // The 26th is started at the 16th completion and fails at once.
    server.Respond(ServedPath(files[25]), vela::test::TestResponse::Status(404, "gone"));
    Start(nullptr, ResListOf(files));
    for (int i = 0; i < 16; ++i) {
        server.OpenGate(Gate(i));
        // Waiting for each completion before the next gate opens keeps the count exact: the 404
        // cannot arrive before 16 files are done, so exactly 16 are recorded when the run fails.
        ASSERT_TRUE(vela::test::RunRealFramesUntil([&] { return displayer->downloadsCompleted() == i + 1; }));
    }
    ASSERT_TRUE(RunToEnd());
    EXPECT_FALSE(updater->IsFinalSuccess());
    EXPECT_EQ(updater->downloadItemErrorType(), DownloadFileErrorType::HttpError);
    EXPECT_EQ(updater->downloadItemErrorCode(), 404);
    EXPECT_TRUE(log.Contains("hasItemError: True, waitTimeout: False, complete:False"));
    // The copy phase is never announced, as copying starts only when the whole download phase has
    // succeeded.
    EXPECT_EQ(displayer->phases, (std::vector<VerUpdatePhase>{VerUpdatePhase::DownloadFileList}));
    EXPECT_EQ(SavedDownloads(), 16) << "every completion is recorded";
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "The resource update failed: HttpError 404 for " + files[25].name()));
    EXPECT_EQ(updater->failureReason(), "HttpError 404 for " + files[25].name());

    // The cancelled downloads write nothing, even when their answers come later.
    for (int i = 16; i < 30; ++i) server.OpenGate(Gate(i));
    // The frames give a late answer the chance to be written, so that the missing files below
    // prove the cancellation and not just a slow server.
    vela::test::RunRealFramesFor(200ms);
    for (int i = 16; i < 30; ++i) EXPECT_FALSE(engine::File::Exists(CachePath(files[i]))) << i;

    // Some files were already requested by the failed run, so the counts are noted here and only
    // the difference belongs to the resumed run.
    std::vector<size_t> before;
    for (const auto& f : files) before.push_back(server.RequestCount(ServedPath(f)));
    // The 404 has to be replaced before the next Start, or the resumed run would fail on the same
    // file.
    server.Respond(ServedPath(files[25]), vela::test::TestResponse::Ok(files[25].content));
    Start(nullptr, ResListOf(files));
    ASSERT_TRUE(RunToEnd());
    EXPECT_TRUE(updater->IsFinalSuccess());
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        // Files 0 to 15 were recorded as complete and cost no request; 16 to 29, the failed one
        // among them, cost exactly one each.
        EXPECT_EQ(server.RequestCount(ServedPath(files[i])) - before[i], i < 16 ? 0u : 1u);
        EXPECT_EQ(engine::File::ReadAllText(HotPath(files[i])), files[i].content);
    }
    // The download phase counts only what is left, 30 - 16 = 14, while the copy phase counts all
    // 30, because the failed run never reached its copies.
    EXPECT_EQ(displayer->downloadProgress.front().totalCount, 14);
    EXPECT_EQ(displayer->copyProgress.front().totalCount, 30) << "saved downloads are still copied";
}

TEST_F(ResUpdaterOverCurlTest, AnInterruptedRunIsResumedFromTheSavedList) {
    std::vector<TestRes> files = ServeMany(25, true);
    Start(nullptr, ResListOf(files));
    for (int i = 0; i < 15; ++i) {
        server.OpenGate(Gate(i));
        ASSERT_TRUE(vela::test::RunRealFramesUntil([&] { return displayer->downloadsCompleted() == i + 1; }));
    }
    ASSERT_TRUE(vela::test::RunRealFramesUntil([&] { return SavedDownloads() == 15; }));
    Abandon();
    EXPECT_EQ(SavedDownloads(), 15);

    for (int i = 15; i < 25; ++i) server.OpenGate(Gate(i));
    std::vector<size_t> before;
    for (const auto& f : files) before.push_back(server.RequestCount(ServedPath(f)));
    Start(nullptr, ResListOf(files));
    ASSERT_TRUE(RunToEnd());
    EXPECT_TRUE(updater->IsFinalSuccess());
    EXPECT_EQ(displayer->downloadProgress.front().totalCount, 10);
    EXPECT_EQ(displayer->copyProgress.front().totalCount, 25);
    for (int i = 0; i < 25; ++i) EXPECT_EQ(server.RequestCount(ServedPath(files[i])) - before[i], i < 15 ? 0u : 1u) << i;
}

TEST_F(ResUpdaterOverCurlTest, ACompletedDownloadWhoseCachedFileIsGoneOrChangedIsDownloadedAgain) {
    TestRes present = Serve("RawFiles/present.txt", "still in the cache");
    TestRes missing = Serve("RawFiles/missing.txt", "removed from the cache");
    TestRes changed = Serve("RawFiles/changed.txt", "cut short in the cache");
    // Whole or cut short in the cache but in no list: a run stopped between
    // the download's rename and the flush that records it.
    TestRes unrecorded = Serve("RawFiles/unrecorded.txt", "renamed, not yet recorded");
    TestRes unrecordedCut = Serve("RawFiles/unrecorded-cut.txt", "renamed, then cut short");
    vela::DownloadListTxt previous;
    previous.Init();
    for (const TestRes* res : {&present, &missing, &changed}) {
        auto item = std::make_shared<vela::DowloadItem>(res->name(), res->entry->size(), res->entry->crc32());
        item->MarkAsCompleted();
        previous.GetDict()->Add(res->name(), item);
    }
    previous.WriteToPath(vela::VerUpdatePathUtility::downloadListTxtPath());
    engine::File::WriteAllText(CachePath(present), present.content);
    engine::File::WriteAllText(CachePath(changed), "cut");
    engine::File::WriteAllText(CachePath(unrecorded), unrecorded.content);
    engine::File::WriteAllText(CachePath(unrecordedCut), "renamed");

    Start(nullptr, ResListOf({present, missing, changed, unrecorded, unrecordedCut}));
    ASSERT_TRUE(RunToEnd());
    EXPECT_TRUE(updater->IsFinalSuccess());
    EXPECT_EQ(server.RequestCount(ServedPath(present)), 0u);
    EXPECT_EQ(server.RequestCount(ServedPath(missing)), 1u);
    EXPECT_EQ(server.RequestCount(ServedPath(changed)), 1u);
    EXPECT_EQ(server.RequestCount(ServedPath(unrecorded)), 0u) << "a whole file is taken after its check";
    EXPECT_EQ(server.RequestCount(ServedPath(unrecordedCut)), 1u);
    EXPECT_EQ(displayer->downloadProgress.front().totalCount, 3);
    for (const TestRes* res : {&present, &missing, &changed, &unrecorded, &unrecordedCut})
        EXPECT_EQ(engine::File::ReadAllText(HotPath(*res)), res->content) << res->entry->filePath();
    EXPECT_TRUE(log.Contains("downloaded again: " + CachePath(missing)));
}

TEST_F(ResUpdaterOverCurlTest, CopyProgressIsSavedSoThatAFailedCopyPhaseResumesWhereItStopped) {
    std::vector<TestRes> files = ServeMany(25, false);
    Start(nullptr, ResListOf(files));
    // The last file's download vanishes from the cache before the copies start.
    displayer->onPhase = [&](VerUpdatePhase phase) {
        if (phase == VerUpdatePhase::CopyFileList) engine::File::Delete(CachePath(files[24]));
    };
    ASSERT_TRUE(RunToEnd());
    EXPECT_FALSE(updater->IsFinalSuccess());
    EXPECT_EQ(updater->copyItemErrorType(), vela::CopyFileErrorType::IOError);
    EXPECT_NE(updater->copyItemErrorCode(), 0);
    // Copies end on workers in any order; the list keeps each one that ended before the phase stopped.
    const int saved = SavedCopies();
    EXPECT_GE(saved, 1);
    EXPECT_LT(saved, 25);
    // A copy a worker had taken when the phase stopped cannot be called back:
    // it ends after the list was saved. The next run keeps such a file when it
    // is whole in place, so it copies exactly the files that are not.
    engine::FileWorkers::WaitIdle();
    int inPlace = 0;
    for (const auto& f : files)
        if (vela::ResFileCheck::Matches(HotPath(f), *f.entry)) ++inPlace;
    EXPECT_GE(inPlace, saved);
    EXPECT_LT(inPlace, 25);

    Start(nullptr, ResListOf(files));
    ASSERT_TRUE(RunToEnd());
    EXPECT_TRUE(updater->IsFinalSuccess());
    EXPECT_EQ(displayer->downloadProgress.front().totalCount, 1) << "only the file that vanished from the cache";
    EXPECT_EQ(displayer->copyProgress.front().totalCount, 25 - inPlace);
    for (const auto& f : files) EXPECT_EQ(engine::File::ReadAllText(HotPath(f)), f.content);
}

// The stall rule counts the time without any data, not the time since the last completed file, so
// a slow link that keeps moving must not be cut off.
TEST_F(ResUpdaterOverCurlTest, AFiveKilobytePerSecondLinkCompletesAndAStalledOneEndsByTheStallRule) {
    // The stall time and the attempts' low-speed time are two seconds here (ten
    // in the app), so the run shows the rule in a few seconds: two files share
    // 5 KB/s; the small one is done at once, the big one takes five seconds more,
    // far past the stall time after the last completion, and never pauses.
    TestRes small = vela::test::MakeTestRes("RawFiles/small.txt", Pattern(500, 1));
    TestRes big = vela::test::MakeTestRes("RawFiles/big.bin", Pattern(12500, 2));
    // At 2500 bytes a second each, the small file takes 0.2 seconds and the big one 5, so the big
    // one runs alone for far longer than the two-second stall time.
    server.Respond(ServedPath(small), TestResponse::Ok(small.content).Throttled(2500));
    server.Respond(ServedPath(big), TestResponse::Ok(big.content).Throttled(2500));
    // The updater is set up by hand instead of through Start, because the two limits have to be in
    // place before DoStart runs.
    updater = std::make_shared<vela::ResUpdater>();
    updater->SetDownloadWaitTimeout(2.0f);
    updater->SetAttemptLimits({10, 1, 2});
    displayer = std::make_shared<vela::test::RecordingDisplayer>();
    updater->Init(nullptr, ResListOf({small, big}), &alerter, displayer);
    const auto start = std::chrono::steady_clock::now();
    task = host->StartFrameTask(updater->DoStart());
    ASSERT_TRUE(RunToEnd());
    EXPECT_TRUE(updater->IsFinalSuccess()) << updater->failureReason();
    // A run of more than 4 seconds shows that the throttling took effect and that the phase
    // outlived the stall time; without this check a fast transfer would pass for the wrong reason.
    EXPECT_GT(std::chrono::steady_clock::now() - start, 4s);
    EXPECT_TRUE(log.Contains("hasItemError: False, waitTimeout: False, complete:True"));
    EXPECT_EQ(engine::File::ReadAllText(HotPath(big)), big.content);

    // A server that takes the connection and then sends nothing: the phase ends two seconds in.
    TestRes stuck = Serve("RawFiles/stuck.bin", "never sent", "closed-gate");
    updater = std::make_shared<vela::ResUpdater>();
    updater->SetDownloadWaitTimeout(2.0f);
    // The attempt's own low-speed time is now 5 seconds, longer than the 2-second stall time. The
    // phase's rule therefore acts first, and the log shows waitTimeout without an item error.
    updater->SetAttemptLimits({10, 1, 5});
    updater->Init(nullptr, ResListOf({stuck}), &alerter, displayer);
    const auto stalledStart = std::chrono::steady_clock::now();
    task = host->StartFrameTask(updater->DoStart());
    ASSERT_TRUE(RunToEnd());
    EXPECT_FALSE(updater->IsFinalSuccess());
    // The bound lies between the two limits: an end at about 2 seconds passes, while one that
    // waited for the attempt's 5 seconds would not.
    EXPECT_LT(std::chrono::steady_clock::now() - stalledStart, 5s);
    EXPECT_TRUE(log.Contains("hasItemError: False, waitTimeout: True, complete:False"));
    EXPECT_EQ(updater->failureReason(), "no data came for 2 seconds");
}

// Bytes received before a broken transfer stay on disk beside the cache path, and the next run
// asks only for the rest.
TEST_F(ResUpdaterOverCurlTest, APartlyReceivedFileIsResumedByTheNextRunWithARange) {
    TestRes big = vela::test::MakeTestRes("RawFiles/big.bin", Pattern(200000, 5));
    // The first answer breaks after 120000 bytes; later ones are whole files, served with ranges.
    server.Respond(ServedPath(big), TestResponse::Ok(big.content).WithFault(TestResponse::Fault::ShortBody, 120000));
    Start(nullptr, ResListOf({big}));
    ASSERT_TRUE(RunToEnd());
    ASSERT_FALSE(updater->IsFinalSuccess());
    // The partial file has its own name, so an incomplete download is never taken for a finished
    // file at the cache path.
    const std::string part = vela::FileDownloader::PartialPathOf(CachePath(big));
    ASSERT_TRUE(engine::File::Exists(part));
    EXPECT_EQ(engine::File::Length(part), 120000);

    server.Respond(ServedPath(big), TestResponse::Ok(big.content));
    const size_t before = server.requests().size();
    Start(nullptr, ResListOf({big}));
    ASSERT_TRUE(RunToEnd());
    EXPECT_TRUE(updater->IsFinalSuccess()) << updater->failureReason();
    ASSERT_EQ(server.requests().size(), before + 1);
    // Byte offsets count from zero, so the first 120000 bytes are 0 to 119999 and the request goes
    // on at 120000. The open end asks for the remaining 80000.
    EXPECT_EQ(server.requests().back().Header("Range"), "bytes=120000-");
    EXPECT_EQ(engine::File::ReadAllText(HotPath(big)), big.content);
    // Once the file is complete its partial form must be gone, or a later run could try to resume
    // from it.
    EXPECT_FALSE(engine::File::Exists(part));
}

// The cache is cleared by what this run's list needs, not by age: a completed download from an
// earlier run stays if the list still names it.
TEST_F(ResUpdaterOverCurlTest, FilesOfEarlierRunsThatThisRunDoesNotNeedLeaveTheCache) {
    TestRes needed = Serve("RawFiles/a.txt", "needed");
    TestRes done = Serve("RawFiles/b.txt", "completed before");
    vela::DownloadListTxt previous;
    previous.Init();
    auto item = std::make_shared<vela::DowloadItem>(done.name(), done.entry->size(), done.entry->crc32());
    item->MarkAsCompleted();
    previous.GetDict()->Add(done.name(), item);
    previous.WriteToPath(vela::VerUpdatePathUtility::downloadListTxtPath());
    engine::File::WriteAllText(CachePath(done), done.content);
    const std::string dir = vela::Config::tempCacheResDir() + "/";
    // Three shapes of leftover: a plain file name, one with a .part ending and one with a
    // .download- ending. None belongs to a file of this run, so all three have to go.
    for (const char* stale : {"0123456789abcdef0123456789abcdef.bytes", "0123456789abcdef0123456789abcdef.bytes.part",
                              "fedcba.bundle.download-4242-0"})
        engine::File::WriteAllText(dir + stale, "left by an earlier run");

    Start(nullptr, ResListOf({needed, done}));
    ASSERT_TRUE(RunToEnd());
    EXPECT_TRUE(updater->IsFinalSuccess());
    EXPECT_EQ(server.RequestCount(ServedPath(done)), 0u) << "a completed download of this run's list stays";
    std::vector<std::string> left;
    for (const auto& f : engine::Directory::GetFiles(vela::Config::tempCacheResDir())) left.push_back(engine::Path::GetFileName(f));
    std::sort(left.begin(), left.end());
    // Cached downloads stay after they have been copied, and both lists stay as well. No journal
    // is expected, since the finished phases have written their lists whole. Both sides are sorted
    // because the directory gives its files in no fixed order.
    std::vector<std::string> expected{"CopyList.txt", "DownloadList.txt", needed.name(), done.name()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

// The hot-update directory is tried before the first request, so a run that could not install
// anything does not spend traffic on downloads.
TEST_F(ResUpdaterOverCurlTest, AnUnwritableHotUpdateDirectoryEndsTheRunBeforeAnyDownload) {
    TestRes a = Serve("RawFiles/a.txt", "a");
    // A file where the directory should be: no one, not even root, can write below it.
    engine::Directory::Delete(vela::Config::hotUpdateResDir(), true);
    engine::File::WriteAllText(vela::Config::hotUpdateResDir(), "not a directory");
    Start(nullptr, ResListOf({a}));
    ASSERT_TRUE(RunToEnd());
    EXPECT_FALSE(updater->IsFinalSuccess());
    EXPECT_TRUE(server.requests().empty());
    // No download was started, yet the failure is reported through the download error fields, so
    // callers find it where they look for the first phase's errors.
    EXPECT_EQ(updater->downloadItemErrorType(), DownloadFileErrorType::IOError);
    EXPECT_NE(updater->downloadItemErrorCode(), 0);
    EXPECT_NE(updater->failureReason().find("the hot-update directory " + vela::Config::hotUpdateResDir() + " cannot be written"),
              std::string::npos)
        << updater->failureReason();
    EXPECT_TRUE(displayer->phases.empty());
    // The plain file is taken away so that the path is free for a directory again.
    engine::File::Delete(vela::Config::hotUpdateResDir());
}

// Versioned file names become paths on disk, so both lists are checked before any work: the
// target's names would be written and the current list's could be deleted. One bad entry stops the
// whole run, including its good entries.
TEST_F(ResUpdaterOverCurlTest, UnsafeVersionedFileNamesEndTheRunBeforeAnythingIsTouched) {
    TestRes safe = Serve("RawFiles/a.txt", "a");
    TestRes obsolete = vela::test::MakeTestRes("RawFiles/old.txt", "old");
    engine::File::WriteAllText(HotPath(obsolete), obsolete.content);
    // A readable list from an earlier run serves as a marker: if its text is unchanged at the end,
    // no case got as far as writing its own list.
    const std::string previousList = "previous;1;2;2";
    engine::File::WriteAllText(vela::VerUpdatePathUtility::downloadListTxtPath(), previousList);

    struct Case {
        const char* name;
        std::string md5;
        std::string path;
        bool inTarget;
    } cases[] = {
        {"hidden name in the target", ".hidden", "RawFiles/x", true},
        {"extension only in the target", "", "RawFiles/x.txt", true},
        {"hidden name in the current list", ".config", "RawFiles/y", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is emptied so that the error of an earlier case cannot satisfy the check of this
        // one.
        log.Clear();
        auto bad = std::make_shared<vela::VersionedRes>(c.path, 10, c.md5, 1);
        auto target = ResListOf({safe});
        // The bad entry joins only one of the two lists, so each case shows that this list is
        // checked by itself.
        auto cur = ResListOf({obsolete});
        (c.inTarget ? target : cur)->push_back(bad);
        Start(cur, target);
        ASSERT_TRUE(RunToEnd());
        EXPECT_FALSE(updater->IsFinalSuccess());
        EXPECT_TRUE(log.Contains(engine::LogType::Error, "\"" + c.path + "\" has the versioned file name \"" +
                                                              bad->versionedFileName() + "\""));
        EXPECT_TRUE(displayer->phases.empty());
    }
    // These checks come after the loop because the cases share the server and the directories: a
    // request, a rewritten list or a deletion in any case would show here.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(engine::File::ReadAllText(vela::VerUpdatePathUtility::downloadListTxtPath()), previousList);
    EXPECT_TRUE(engine::File::Exists(HotPath(obsolete)));
}

// Losing an old list costs only repeated work, so the run goes on without it. A new list that
// cannot be saved would leave the copies unrecorded, so that ends the run.
TEST_F(ResUpdaterOverCurlTest, AnUnreadablePreviousListIsIgnoredAndAnUnwritableListFailsTheRun) {
    TestRes a = Serve("RawFiles/a.txt", "a");
    engine::File::WriteAllText(vela::VerUpdatePathUtility::downloadListTxtPath(), "damaged;not-a-size;1;2");
    Start(nullptr, ResListOf({a}));
    ASSERT_TRUE(RunToEnd());
    EXPECT_TRUE(updater->IsFinalSuccess());
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "cannot be read and is ignored: " +
                                                          vela::VerUpdatePathUtility::downloadListTxtPath()));

    // A folder where the copy list should go cannot be replaced by the list.
    TestRes b = Serve("RawFiles/b.txt", "b");
    // The first run left a copy list here. It is replaced by a directory with something in it,
    // which a file cannot take the place of.
    engine::File::Delete(vela::VerUpdatePathUtility::copyListTxtPath());
    engine::Directory::CreateDirectory(vela::VerUpdatePathUtility::copyListTxtPath() + "/blocked");
    Start(ResListOf({a}), ResListOf({a, b}));
    ASSERT_TRUE(RunToEnd());
    EXPECT_FALSE(updater->IsFinalSuccess());
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "cannot be written"));
    // The copy list has to be written before the copy phase is announced, so the failure leaves
    // only the download phase on record and the new file is not copied.
    EXPECT_EQ(displayer->phases, (std::vector<VerUpdatePhase>{VerUpdatePhase::DownloadFileList}));
    EXPECT_FALSE(engine::File::Exists(HotPath(b)));
}

} // namespace

namespace {

// A file of a completed earlier run is trusted only while it is the file its
// name gives (its MD5), also when its size and CRC-32 were kept.
TEST_F(ResUpdaterOverCurlTest, AFileDamagedBetweenRunsIsFetchedOrCopiedAgain) {
    struct Case {
        const char* name;
        bool damageCache; // else the copy in the hot-update directory
        size_t downloadsAgain;
        bool crcKept;     // the damage keeps the file's CRC-32
    };
    const Case cases[] = {{"a cached download", true, 1, false},
                          {"a copied file", false, 0, false},
                          {"a cached download with its CRC-32 kept", true, 1, true},
                          {"a copied file with its CRC-32 kept", false, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Ten files, so that the download list is saved as completed.
        std::vector<TestRes> files = ServeMany(10, false);
        Start(nullptr, ResListOf(files));
        ASSERT_TRUE(RunToEnd());
        ASSERT_TRUE(updater->IsFinalSuccess());
        ASSERT_EQ(SavedDownloads(), 10);

        // A byte flips on disk while the app is closed; the size stays.
        const TestRes& file = files[3];
        const std::string damaged = c.damageCache ? CachePath(file) : HotPath(file);
        std::string bytes = engine::File::ReadAllText(damaged);
        bytes[100] ^= 0x01;
        if (c.crcKept) bytes = vela::test::WithCrc32(bytes, static_cast<uint32_t>(file.entry->crc32()));
        engine::File::WriteAllText(damaged, bytes);
        if (c.damageCache) engine::File::Delete(HotPath(file)); // killed before it was copied

        const size_t before = server.requests().size();
        const size_t fileBefore = server.RequestCount(ServedPath(file));
        Start(nullptr, ResListOf(files));
        ASSERT_TRUE(RunToEnd());
        EXPECT_TRUE(updater->IsFinalSuccess());
        EXPECT_EQ(server.requests().size() - before, c.downloadsAgain);
        EXPECT_EQ(server.RequestCount(ServedPath(file)) - fileBefore, c.downloadsAgain);
        EXPECT_EQ(engine::File::ReadAllText(HotPath(file)), file.content);
    }
}

// A file that an earlier install put in place and the target keeps must still
// be the one its name gives (an earlier build took files on their size and
// CRC-32, which anyone can match): one that is not is fetched again, so an
// honest update mends what a forged file broke.
TEST_F(ResUpdaterOverCurlTest, AnInstalledFileThatIsNotTheOneItsNameGivesIsFetchedAgain) {
    TestRes kept = Serve("RawFiles/kept.txt", vela::test::Pattern(3000, 1));
    TestRes intact = Serve("RawFiles/intact.txt", vela::test::Pattern(2000, 2));
    TestRes missing = Serve("RawFiles/missing.txt", vela::test::Pattern(1000, 3));
    TestRes added = Serve("RawFiles/added.txt", "added");
    const std::string forged = vela::test::WithCrc32(vela::test::Pattern(3000, 9), static_cast<uint32_t>(kept.entry->crc32()));
    engine::File::WriteAllText(HotPath(kept), forged);
    engine::File::WriteAllText(HotPath(intact), intact.content);
    Start(ResListOf({kept, intact, missing}), ResListOf({kept, intact, missing, added}));
    ASSERT_TRUE(RunToEnd());

    EXPECT_TRUE(updater->IsFinalSuccess());
    EXPECT_EQ(server.RequestCount(ServedPath(kept)), 1u);
    EXPECT_EQ(server.RequestCount(ServedPath(added)), 1u);
    EXPECT_EQ(server.requests().size(), 2u) << "an intact or absent kept file is not fetched";
    EXPECT_EQ(engine::File::ReadAllText(HotPath(kept)), kept.content);
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "The installed file " + HotPath(kept) +
                                                           " for \"RawFiles/kept.txt\" is fetched again: its MD5 is "));
}

// The size in the list is a hard limit on what is accepted, whatever the server sends.
TEST_F(ResUpdaterOverCurlTest, ABodyLongerThanItsEntryIsCutOffAndNeverStored) {
    TestRes small = vela::test::MakeTestRes("RawFiles/small.txt", "sixteen bytes!!!");
    // The entry says 16 bytes and the answer has 8 << 20, which is 8388608, so the excess shows
    // long before the body ends.
    server.Respond(ServedPath(small), vela::test::TestResponse::Ok(std::string(8 << 20, 'x')));
    Start(nullptr, ResListOf({small}));
    ASSERT_TRUE(RunToEnd());
    EXPECT_FALSE(updater->IsFinalSuccess());
    // The oversized body is reported under the same error type as content that fails its checksum,
    // not as an HTTP error, since the answer itself was a good one.
    EXPECT_EQ(updater->downloadItemErrorType(), DownloadFileErrorType::MultiCrc32Error);
    EXPECT_FALSE(engine::File::Exists(CachePath(small)));
    EXPECT_FALSE(engine::File::Exists(HotPath(small)));
    EXPECT_TRUE(log.Contains("is larger than its 16 bytes and is refused"));
}

// A new hot module is installed only when its signature, also new, checks with the build's key.
TEST_F(ResUpdaterOverCurlTest, ANewHotModuleMustCarryAGoodSignature) {
    // Files are served and stored encrypted, while the signatures below are made over the plain
    // module. The updater therefore has to decrypt both files before it can compare them.
    auto stored = [](const std::string& plain) {
        engine::Bytes bytes = vela::EncryptUtility::AesEncrypt(engine::Bytes(plain.begin(), plain.end()),
                                                                vela::Config::aesKey(), vela::Config::aesIV());
        return std::string(bytes.begin(), bytes.end());
    };
    const std::string modulePath = "RawFiles/hotdlls/game.dll.bytes";
    const std::string module = "the module's plain bytes";
    struct Case {
        const char* name;
        std::string signature; // plain
        bool signatureIsNew;
        bool installed;
        const char* reason;
    };
    // Each refused row breaks one condition: the key, the signed bytes, or the signature being
    // part of this update. The last row's signature does match the module, so it is refused only
    // because it is not new.
    const Case cases[] = {
        {"signed with the build's key", vela::test::DevSignatureOf(module), true, true, ""},
        {"signed with another key", vela::test::UntrustedSignatureOf(module), true, false,
         "its signature does not match the module"},
        {"the signature of other bytes", vela::test::DevSignatureOf(module + "!"), true, false,
         "its signature does not match the module"},
        {"an old signature kept from the installed version", vela::test::DevSignatureOf(module), false, false,
         "its signature file is not part of the update"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        TestRes game = Serve(modulePath, stored(module));
        TestRes signature = Serve(modulePath + ".sig", stored(c.signature));
        // For an old signature the file is already installed and also listed as current, so the
        // comparison of the lists leaves it out and only the module is new.
        if (!c.signatureIsNew) engine::File::WriteAllText(HotPath(signature), signature.content);
        Start(c.signatureIsNew ? nullptr : ResListOf({signature}), ResListOf({game, signature}));
        ASSERT_TRUE(RunToEnd());
        EXPECT_EQ(updater->IsFinalSuccess(), c.installed);
        // The run's failure alone would not be enough: the refused module must not remain under
        // its final name, where it could be loaded.
        EXPECT_EQ(engine::File::Exists(HotPath(game)), c.installed) << "a refused module is not left in place";
        if (!c.installed) {
            EXPECT_TRUE(log.Contains(c.reason));
        }
    }
}

// A new asset bundle is installed only when the engine would open its
// archive: one it would refuse at every load is refused before the manifest.
TEST_F(ResUpdaterOverCurlTest, ANewBundleMustBeAnArchiveTheEngineOpens) {
    auto zip = [](bool withIndex, uint32_t claimedSize) {
        engine::detail::ZipWriter writer;
        if (withIndex) writer.Add("BundleIndex.json", engine::Bytes{'{', '}'}, engine::detail::ZipWriter::Compression::Store);
        writer.Add("asset", engine::Bytes(4000, 'a'), engine::detail::ZipWriter::Compression::Store);
        engine::Bytes bytes = writer.Finish();
        // The last central record is the asset's: its uncompressed size sits 24 bytes in.
        for (size_t i = bytes.size() - 4; i-- > 0;) {
            if (bytes[i] == 0x50 && bytes[i + 1] == 0x4b && bytes[i + 2] == 0x01 && bytes[i + 3] == 0x02) {
                for (int b = 0; b < 4; ++b) bytes[i + 24 + b] = static_cast<uint8_t>(claimedSize >> (8 * b));
                break;
            }
        }
        return std::string(bytes.begin(), bytes.end());
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason; // "" when installed
    };
    const Case cases[] = {
        {"a bundle archive", zip(true, 4000), ""},
        {"an index claiming 2 GiB of a stored entry", zip(true, 0x7fffffff), "its archive is refused: "},
        {"an archive without a bundle index", zip(false, 4000), "its archive is refused: it has no BundleIndex.json"},
        {"no archive at all", vela::test::Pattern(3000, 7), "its archive is refused: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        TestRes bundle = Serve("AssetBundles/ui.vbundle", c.bytes);
        Start(nullptr, ResListOf({bundle}));
        ASSERT_TRUE(RunToEnd());
        const bool installed = std::string(c.reason).empty();
        EXPECT_EQ(updater->IsFinalSuccess(), installed);
        EXPECT_EQ(engine::File::Exists(HotPath(bundle)), installed) << "a refused bundle is not left in place";
        if (!installed) {
            EXPECT_TRUE(log.Contains(c.reason));
        }
    }
}

} // namespace

namespace {

// A run killed mid-write leaves temporary siblings; the next run removes them and nothing else.
TEST_F(ResUpdaterOverCurlTest, TemporaryFilesOfAKilledRunAreRemovedWhenAnUpdateStarts) {
    TestRes kept = vela::test::MakeTestRes("RawFiles/kept.txt", "kept");
    engine::File::WriteAllText(HotPath(kept), kept.content);
    std::string temp;
    // The test uses the call that makes real temporary names, so the leftovers have the exact form
    // the clean-up looks for. The file stays on disk after its descriptor is closed, as after a
    // kill.
    int fd = engine::File::CreateTempSibling(HotPath(kept), ".tmp-", temp);
    ASSERT_GE(fd, 0);
    ::close(fd);
    std::string second;
    fd = engine::File::CreateTempSibling(HotPath(kept), ".tmp-", second);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_NE(temp, second) << "names are not reused";
    // This name has the same start and the same ".tmp-" part but an ending the call did not make.
    // The clean-up must match the whole form, not just the prefix.
    const std::string lookalike = HotPath(kept) + ".tmp-notours";
    engine::File::WriteAllText(lookalike, "x");

    // Both lists are the same, so there is nothing to download or copy, and the clean-up has to
    // happen even then.
    Start(ResListOf({kept}), ResListOf({kept}));
    ASSERT_TRUE(RunToEnd());
    EXPECT_TRUE(updater->IsFinalSuccess());
    EXPECT_FALSE(engine::File::Exists(temp));
    EXPECT_FALSE(engine::File::Exists(second));
    EXPECT_TRUE(engine::File::Exists(lookalike));
    EXPECT_TRUE(engine::File::Exists(HotPath(kept)));
}

} // namespace
