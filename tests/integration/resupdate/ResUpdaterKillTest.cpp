// A run killed at any moment (SIGKILL, no clean-up) resumes with at most the
// transfers that were in flight done again: a copy is in the work-list
// journal before the next frame after the main thread sees it, a download once
// the pass that flushes it ends, and a whole download that no list recorded
// yet is taken after its check. The run is a forked child of the test, killed
// at several points of both phases; each next child resumes what the last one
// left, and the parent finishes the update.
#include "tests/integration/resupdate/ResUpdateFixture.h"

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using vela::test::ResListOf;
using vela::test::TestRes;

class ResUpdaterKillTest : public vela::test::ResUpdateOverCurlTest {
protected:
    // Lines in a journal (completions it records).
    static int JournalLines(const std::string& listPath) {
        return static_cast<int>(vela::WorkListJournal::Read(vela::WorkListJournal::PathFor(listPath)).size());
    }
    // Files of `files` in `dir` with their full content.
    static int CompleteFilesIn(const std::vector<TestRes>& files, const std::string& dir) {
        int n = 0;
        for (const auto& f : files) {
            std::string path = dir + "/" + f.name();
            n += engine::File::Exists(path) && engine::File::Length(path) == f.entry->size() ? 1 : 0;
        }
        return n;
    }
    // Runs the update in a child and kills it once `killWhen` holds (or the
    // child ends); `builtIn`: the package's manifest entries.
    void RunChildAndKill(const std::vector<TestRes>& files, const std::function<bool()>& killWhen,
                         const std::vector<TestRes>& builtIn = {}) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Start(nullptr, ResListOf(files), ResListOf(builtIn));
            RunToEnd(60s);
            ::_exit(0);
        }
        auto until = std::chrono::steady_clock::now() + 30s;
        int status = 0;
        while (!killWhen() && std::chrono::steady_clock::now() < until && ::waitpid(child, &status, WNOHANG) == 0)
            std::this_thread::sleep_for(1ms);
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
};

TEST_F(ResUpdaterKillTest, AKillAtAnyMomentResumesWithAtMostTheTransfersInFlightDoneAgain) {
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "ThreadSanitizer does not follow a child that starts threads after forking a threaded process";
#endif
    // Answers take a little while, so that kills land with transfers in flight.
    std::vector<TestRes> files;
    for (int i = 0; i < 80; ++i) {
        TestRes res = vela::test::MakeTestRes("RawFiles/k" + std::to_string(i) + ".bin", vela::test::Pattern(3000 + i, i));
        server.Respond(ServedPath(res), vela::test::TestResponse::Ok(res.content).After(5ms));
        files.push_back(res);
    }
    const std::string downloadList = vela::VerUpdatePathUtility::downloadListTxtPath();
    const std::string copyList = vela::VerUpdatePathUtility::copyListTxtPath();
    const std::string cacheDir = vela::Config::tempCacheResDir();
    const std::string hotDir = vela::Config::hotUpdateResDir();

    struct Kill {
        const char* name;
        std::function<bool()> when;
    } kills[] = {
        {"after a few downloads", [&] { return JournalLines(downloadList) >= 3; }},
        {"in the middle of the downloads", [&] { return CompleteFilesIn(files, cacheDir) >= 40; }},
        {"in the middle of the copies", [&] { return CompleteFilesIn(files, hotDir) >= 30; }},
    };
    for (const auto& kill : kills) {
        SCOPED_TRACE(kill.name);
        RunChildAndKill(files, kill.when);
        // What the child had finished on disk, and what the next run will take over from the lists.
        const int downloaded = CompleteFilesIn(files, cacheDir);
        const int savedDownloads = engine::File::Exists(downloadList) ? SavedDownloads() : 0;
        EXPECT_LE(savedDownloads, downloaded) << "nothing is recorded before its file is in place";
        if (engine::File::Exists(copyList)) {
            const int copied = CompleteFilesIn(files, hotDir);
            const int savedCopies = SavedCopies();
            EXPECT_LE(savedCopies, copied);
            // The copies in flight, and those the frame in progress saw end (journaled at its end).
            EXPECT_LE(copied - savedCopies, 2 * vela::ResUpdater::kCopyParallelLimit) << "at most the copies of about a frame";
        }
    }

    std::vector<size_t> before;
    for (const auto& f : files) before.push_back(server.RequestCount(ServedPath(f)));
    // Whole files in the cache, recorded or not, are taken; what was in
    // flight (partial, or not started) is fetched.
    const int downloaded = CompleteFilesIn(files, cacheDir);
    Start(nullptr, ResListOf(files));
    ASSERT_TRUE(RunToEnd());
    EXPECT_TRUE(updater->IsFinalSuccess()) << updater->failureReason();
    size_t again = 0;
    for (size_t i = 0; i < files.size(); ++i) again += server.RequestCount(ServedPath(files[i])) - before[i];
    EXPECT_EQ(again, files.size() - static_cast<size_t>(downloaded)) << "only what is not whole in the cache is fetched";
    for (const auto& f : files) EXPECT_EQ(engine::File::ReadAllText(HotPath(f)), f.content) << f.name();
}

// Files the package holds are copied from there, one at a time, before any
// download: a kill in the middle of those copies leaves no file under its
// name that is not whole, and the next run takes what was copied (after its
// check), copies the rest, and downloads nothing.
TEST_F(ResUpdaterKillTest, AKillAmongTheCopiesOfHeldFilesResumesWithoutADownload) {
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "ThreadSanitizer does not follow a child that starts threads after forking a threaded process";
#endif
    std::vector<TestRes> files;
    for (int i = 0; i < 80; ++i) {
        TestRes res = vela::test::MakeTestRes("RawFiles/h" + std::to_string(i) + ".bin", vela::test::Pattern(200000 + i, i));
        engine::File::WriteAllText(BuiltInPath(res), res.content);
        files.push_back(res); // served by nobody: a download fails the run
    }
    const std::string hotDir = vela::Config::hotUpdateResDir();
    RunChildAndKill(files, [&] { return CompleteFilesIn(files, hotDir) >= 30; }, files);
    const int copied = CompleteFilesIn(files, hotDir);
    EXPECT_GE(copied, 30);
    EXPECT_LT(copied, static_cast<int>(files.size())) << "killed before the copies ended";
    for (const auto& f : files) {
        const std::string path = HotPath(f);
        if (engine::File::Exists(path)) {
            EXPECT_EQ(engine::File::Length(path), f.entry->size()) << "whole or absent: " << path;
        }
    }

    log.Clear();
    Start(nullptr, ResListOf(files), ResListOf(files));
    ASSERT_TRUE(RunToEnd());
    EXPECT_TRUE(updater->IsFinalSuccess()) << updater->failureReason();
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(log.Contains("Held files reused instead of downloaded: " + std::to_string(files.size() - copied) + " ("))
        << testing::PrintToString(log.Messages());
    for (const auto& f : files) EXPECT_EQ(engine::File::ReadAllText(HotPath(f)), f.content) << f.name();
    for (const std::string& path : engine::Directory::GetFiles(hotDir))
        EXPECT_FALSE(engine::File::IsTempSiblingName(engine::Path::GetFileName(path))) << "left behind: " << path;
}

} // namespace
