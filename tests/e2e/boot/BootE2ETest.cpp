// The player as a child process against the devserver (and against nginx
// serving the published files), with the sample app packed by the same
// script as the demo: 1.0.0 in the package, 1.0.1 on the server.
#include "engine/core/File.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/Command.h"
#include "tests/support/NginxServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <filesystem>
#include <system_error>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace {

using vela::test::ChildProcess;

// Every test gets a fresh fixture: its own temporary directory and its own devserver, which is up
// before the body runs because Pack has to write the server's port into the sample app. All paths
// hang off `dir`, and the data directory survives between the runs of one test, so a later
// Player() continues from what an earlier one left.
class BootE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        ::chmod(dir.path().c_str(), 0755); // nginx workers read the server root
        // The directory has to be there before the devserver starts, since it is passed as --root;
        // Pack fills it afterwards.
        engine::Directory::CreateDirectory(dir.Sub("server"));
        StartDevServer();
    }

    // Starts the devserver and learns its port from the file it writes. A test that needs other
    // options resets `devserver`, calls this again and only then packs, because the new process
    // may come up on another port.
    void StartDevServer(std::vector<std::string> extra = {}) {
        // A port file left by an earlier server would satisfy the wait below at once and give the
        // old port.
        engine::File::Delete(dir.Sub("port"));
        std::vector<std::string> args{"--root", dir.Sub("server"), "--port-file", dir.Sub("port")};
        args.insert(args.end(), extra.begin(), extra.end());
        // make_unique starts the new process before the assignment drops the old one, so a restart
        // has to reset the pointer first if the two are not to overlap.
        devserver = std::make_unique<ChildProcess>(vela::test::BuiltProgram("devserver"), args, dir.Sub("devserver.log"));
        std::string port = vela::test::WaitForFileContent(dir.Sub("port"), std::chrono::seconds(10));
        // An empty string means that no port came within ten seconds; the server's output then
        // goes into the failure message. When this fails in SetUp, googletest skips the test body.
        ASSERT_FALSE(port.empty()) << devserver->Output();
        devPort = std::stoi(port);
    }

    // Packs the sample app; `resourcePort` 0 means the devserver serves the files too.
    void Pack(int servicePort, int resourcePort = 0) {
        // The script takes the build directory, the target directory, the service port and, only
        // if it isn't 0, the resource port: Pack(8000, 9000) ends in "8000 9000", Pack(8000) in
        // "8000". The final 2>&1 puts error messages into r.output, which the assertion prints.
        std::string cmd = "bash " + vela::test::ShellQuote(std::string(VELA_SOURCE_DIR) + "/scripts/demo-fixture.sh") + " " +
                          vela::test::ShellQuote(VELA_BINARY_DIR) + " " + vela::test::ShellQuote(dir.path()) + " " +
                          std::to_string(servicePort) + (resourcePort ? " " + std::to_string(resourcePort) : "") + " 2>&1";
        auto r = vela::test::RunCommand(cmd);
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }

    // What one finished player run left behind; the tests check the terminal text and the log
    // separately, because some messages are worded differently in each.
    struct Run {
        int exitCode;
        // Everything the process printed, as captured through player.out.
        std::string screen;
        std::string log; // this run's part of player.log
    };

    // For tests that start the player themselves in order to signal it halfway; Player() builds
    // the same list for runs that go to their end. Both must name the same data and cache
    // directories, or a resumed run would not find the interrupted one's files.
    std::vector<std::string> PlayerArgs(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args{"--package", dir.Sub("package"), "--data", dir.Sub("data/persistent"),
                                      "--cache", dir.Sub("data/cache"), "--seconds", "60"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    // Only builds the path; the directory may be absent, as it is after a completed update.
    std::string Cache(const std::string& name) { return dir.Sub("data/cache/MyRes/" + name); }

    // The server path of the 1.0.1 game module, one of the update's new files.
    std::string NewGameModuleOnServer() {
        // A manifest line holds the file's name, a number and a hexadecimal value separated by
        // semicolons; that value plus ".bytes" is the name under server/gp. Needs Pack to have
        // run. The check inside is an EXPECT because ASSERT macros can't be used in a function
        // that returns a value.
        std::string manifest = engine::File::ReadAllText(Target());
        std::smatch m;
        EXPECT_TRUE(std::regex_search(manifest, m, std::regex("RawFiles/hotdlls/game\\.dll\\.bytes;\\d+;([0-9a-f]+);")));
        return dir.Sub("server/gp/" + m[1].str() + ".bytes");
    }

    // Runs the player to its end and cuts this run's share out of the shared player.log, by
    // remembering the log's length beforehand and dropping that many bytes afterwards.
    Run Player(std::vector<std::string> extra = {}) {
        std::string logPath = dir.Sub("data/persistent/player.log");
        size_t before = engine::File::Exists(logPath) ? engine::File::ReadAllText(logPath).size() : 0;
        std::vector<std::string> args{"--package", dir.Sub("package"), "--data", dir.Sub("data/persistent"),
                                      "--cache", dir.Sub("data/cache"), "--seconds", "60"};
        // Extra arguments go last. The zip test passes a second --package this way and relies on
        // the later one taking effect.
        args.insert(args.end(), extra.begin(), extra.end());
        ChildProcess player(vela::test::BuiltProgram("player"), args, dir.Sub("player.out"));
        // Longer than the --seconds 60 given to the player, so a stuck boot is ended by the
        // player's own limit before this wait gives up.
        int code = player.Wait(std::chrono::seconds(90));
        std::string log = engine::File::Exists(logPath) ? engine::File::ReadAllText(logPath) : "";
        // A log that is at least as long as before was only appended to: with 3000 bytes before
        // and 5000 now, the last 2000 belong to this run.
        if (log.size() >= before) {
            log = log.substr(before);
        } else { // the run moved the log to player.log.1 on the way
            // A shorter log means it was rotated. With 7000 bytes before, 8100 now in player.log.1
            // and 1500 in player.log, the run wrote the last 1100 bytes of the first and all of
            // the second, joined in that order.
            std::string moved = engine::File::ReadAllText(logPath + ".1");
            log = (moved.size() >= before ? moved.substr(before) : moved) + log;
        }
        return {code, player.Output(), log};
    }

    // Polls the output every 20 ms for up to 60 seconds. It reports a timeout as false instead of
    // failing, so that the caller can assert with the process's output.
    static bool WaitForOutput(ChildProcess& process, const std::string& text) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (process.Output().find(text) == std::string::npos && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // One more look, for text that arrived between the last poll and the deadline.
        return process.Output().find(text) != std::string::npos;
    }

    // Counts the lines of the devserver's output that begin with "GET ". The nginx test expects 0
    // although its version check goes to this server, so that check must not appear as such a
    // line.
    int FileRequests() {
        auto text = devserver->Output();
        int n = 0;
        // The newline in the pattern ties the match to a line's start; ++pos steps past the match
        // just found, or the search would find it forever.
        for (size_t pos = 0; (pos = text.find("\nGET ", pos)) != std::string::npos; ++pos) ++n;
        return n;
    }

    // The manifest of the installed update. It is absent until an update has completed, so the
    // tests use its absence as proof that a failed or interrupted update installed nothing.
    std::string Persistent() { return dir.Sub("data/persistent/MyRes/VersionedResManifest.txt"); }
    // The packed 1.0.1 manifest; an installed manifest with the same content shows that the update
    // went through to the end.
    std::string Target() { return dir.Sub("res/1.0.1/VersionedResManifest.txt"); }
    // The server as one that publishes no patches: without its patch index
    // every new file, the game module too, comes whole.
    void ServeWholeFilesOnly() {
        std::smatch m;
        // Kept in a named string because the match results point into it. The offer's md5_ver
        // value is also the base name of the patch index, and the file exists only after Pack.
        const std::string offer = engine::File::ReadAllText(dir.Sub("server/_offers/gp.json"));
        ASSERT_TRUE(std::regex_search(offer, m, std::regex("\"md5_ver\": *\"([^\"]+)\""))) << offer;
        const std::string index = dir.Sub("server/gp/" + m[1].str() + ".patches");
        // Without this check a differently named index would go unnoticed, and the tests would run
        // with patches still on offer.
        ASSERT_TRUE(engine::File::Exists(index));
        engine::File::Delete(index);
    }
    // Replaces the whole offer. The devserver is already running by then, so the tests rely on it
    // reading the file when a request comes and not at its start.
    void Offer(const std::string& json) { engine::File::WriteAllText(dir.Sub("server/_offers/gp.json"), json); }

    // Declared before `devserver` and therefore destroyed after it: the process object goes first,
    // then the directory it works in.
    vela::test::TempDir dir;
    std::unique_ptr<ChildProcess> devserver;
    // Set by StartDevServer and baked into the app by Pack, so it has to be current when Pack is
    // called.
    int devPort = 0;
};

// The log line by which the tests tell what the game really started on. The two versions are
// independent: the game version comes with the loaded content, the res version with the published
// number, as the rollback test shows with 1.0.0 and 1.0.2.
constexpr const char* kOld = "TheGame.Init: game version 1.0.0, res version 1.0.0";
constexpr const char* kNew = "TheGame.Init: game version 1.0.1, res version 1.0.1";

TEST_F(BootE2ETest, FirstStartUpdatesAndTheSecondDownloadsNothing) {
    Pack(devPort);
    auto first = Player();
    ASSERT_EQ(first.exitCode, 0) << first.screen;
    EXPECT_NE(first.log.find(kNew), std::string::npos) << first.log;
    EXPECT_NE(first.screen.find("Download Files..."), std::string::npos) << first.screen;
    EXPECT_NE(first.screen.find("(the app quit)"), std::string::npos) << first.screen;
    // The game module changed a little from the package's: it comes as a patch from there.
    EXPECT_NE(first.log.find("【√√√】Rebuilt from its patch from the app package's MyRes/"), std::string::npos) << first.log;
    // The closing quote and comma belong to the pattern, so it is the end of a quoted path that
    // has to match and not just any mention of the module.
    EXPECT_NE(first.log.find("RawFiles/hotdlls/game.dll.bytes\", "), std::string::npos) << first.log;
    ASSERT_TRUE(engine::File::Exists(Persistent()));
    EXPECT_EQ(engine::File::ReadAllText(Persistent()), engine::File::ReadAllText(Target()));
    // Taken between the two runs as the baseline: the second run must leave the count where it is.
    // The check for more than 0 keeps that comparison from holding merely because nothing is ever
    // counted.
    int requests = FileRequests();
    EXPECT_GT(requests, 0);
    EXPECT_FALSE(engine::Directory::Exists(dir.Sub("data/cache/MyRes"))) << "the cache is empty after the update";

    auto second = Player();
    ASSERT_EQ(second.exitCode, 0) << second.screen;
    EXPECT_NE(second.log.find(kNew), std::string::npos) << second.log;
    EXPECT_EQ(FileRequests(), requests) << "no file is requested again";
}

// The state a kill between the manifest's install and the deletion of the
// obsolete files leaves (1.0.1 installed, files that no manifest names beside
// it), then a clean start with nothing new offered: no obsolete file is left
// once the player has exited, and the game runs on 1.0.1. Neither run leaves a
// cache behind: the exit waits for its deletion.
TEST_F(BootE2ETest, ACleanStartAfterAKillBetweenInstallAndDeletionLeavesNoObsoleteFile) {
    Pack(devPort);
    auto first = Player();
    ASSERT_EQ(first.exitCode, 0) << first.screen;
    ASSERT_NE(first.log.find(kNew), std::string::npos) << first.log;
    // Lists whatever in the cache directory starts with "MyRes", so a renamed directory such as
    // "MyRes" with a suffix counts too. The error_code overloads make a missing cache directory an
    // empty result instead of an exception.
    auto cacheLeftovers = [&] {
        std::vector<std::string> left;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(dir.Sub("data/cache"), ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename().string().rfind("MyRes", 0) == 0) left.push_back(it->path().string());
        return left;
    };
    EXPECT_TRUE(cacheLeftovers().empty()) << testing::PrintToString(cacheLeftovers());

    const std::string hot = dir.Sub("data/persistent/MyRes/");
    std::vector<std::string> obsolete;
    // Two hundred made-up files that look like installed ones: i = 0 gives 26 zeros, "abc000" and
    // ".ab", i = 1 ends in "abc001.bytes". The longest name has 38 characters, so the buffer of 64
    // is ample.
    for (int i = 0; i < 200; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%032x.%s", 0xabc000 + i, i % 2 ? "bytes" : "ab");
        engine::File::WriteAllText(hot + name, std::string(5000, static_cast<char>('a' + i % 26)));
        obsolete.push_back(hot + name);
    }
    // Read before the second start, to show that the cleanup leaves the manifest itself alone and
    // to list the files that must survive it.
    const std::string manifest = engine::File::ReadAllText(Persistent());
    auto second = Player();
    ASSERT_EQ(second.exitCode, 0) << second.screen;
    EXPECT_NE(second.log.find(kNew), std::string::npos) << second.log;
    for (const auto& path : obsolete) EXPECT_FALSE(engine::File::Exists(path)) << path;
    EXPECT_EQ(engine::File::ReadAllText(Persistent()), manifest);
    std::smatch m;
    // Walks the manifest entry by entry, each search starting where the last match ended. A match
    // begins with a newline and stops before the next one, so neighbouring entries are both found;
    // the first line has no newline before it and is passed over.
    for (auto it = manifest.cbegin(); std::regex_search(it, manifest.cend(), m, std::regex(R"(\n[^;\n]+;\d+;([0-9a-f]+);\d+)"));
         it = m[0].second) {
        // Every file of the installed version is still there, or ships in the package.
        const std::string stem = m[1].str();
        bool found = false;
        // Compared by prefix, since the manifest's value is the file name without its extension.
        for (const auto& entry : std::filesystem::directory_iterator(hot))
            found = found || entry.path().filename().string().rfind(stem, 0) == 0;
        // An entry that did not change since the package was built need not be copied to the
        // persistent directory, so the package counts as a place for it too.
        for (const auto& entry : std::filesystem::directory_iterator(dir.Sub("package/MyRes")))
            found = found || entry.path().filename().string().rfind(stem, 0) == 0;
        EXPECT_TRUE(found) << stem;
    }
    EXPECT_TRUE(cacheLeftovers().empty()) << testing::PrintToString(cacheLeftovers());
}

TEST_F(BootE2ETest, FrameStatisticsCoverEveryFrameAndTheTransferPhases) {
    Pack(devPort);
    const std::string csvPath = dir.Sub("frames.csv");
    // One run reports its frames three ways: the closing line's total, the summaries on the
    // terminal and the rows of the CSV file. The test holds them against each other, so a frame
    // missing from one of them shows.
    auto run = Player({"--frame-stats", csvPath});
    ASSERT_EQ(run.exitCode, 0) << run.screen;
    std::smatch total;
    ASSERT_TRUE(std::regex_search(run.screen, total, std::regex(R"(player: ended after (\d+) frames)"))) << run.screen;
    std::smatch all, download, copy;
    // Group 1 is the number of frames; the timings are matched only for their form, because their
    // values differ from machine to machine.
    const std::string summary = R"((\d+) frames, p50 [0-9.]+ ms, p99 [0-9.]+ ms, max [0-9.]+ ms)";
    ASSERT_TRUE(std::regex_search(run.screen, all, std::regex("frames: " + summary))) << run.screen;
    ASSERT_TRUE(std::regex_search(run.screen, download, std::regex("frames: download phase " + summary))) << run.screen;
    ASSERT_TRUE(std::regex_search(run.screen, copy, std::regex("frames: copy phase " + summary))) << run.screen;
    EXPECT_EQ(all[1].str(), total[1].str());
    // The phases must have frames at all, or the row counts compared below could agree at zero.
    EXPECT_GT(std::stoi(download[1].str()), 0) << "the update downloads files";
    EXPECT_GT(std::stoi(copy[1].str()), 0) << "and copies them";

    const std::string csv = engine::File::ReadAllText(csvPath);
    ASSERT_EQ(csv.rfind("frame,ms,phase\n", 0), 0u) << csv.substr(0, 100);
    size_t rows = 0, downloadRows = 0, copyRows = 0;
    for (size_t pos = csv.find('\n') + 1; pos < csv.size(); pos = csv.find('\n', pos) + 1) {
        std::string row = csv.substr(pos, csv.find('\n', pos) - pos);
        ++rows;
        // The phase is the last column, so the suffix with its comma picks exactly the rows of
        // that phase.
        downloadRows += row.ends_with(",download") ? 1 : 0;
        copyRows += row.ends_with(",copy") ? 1 : 0;
    }
    EXPECT_EQ(std::to_string(rows), total[1].str());
    EXPECT_EQ(std::to_string(downloadRows), download[1].str());
    EXPECT_EQ(std::to_string(copyRows), copy[1].str());
}

TEST_F(BootE2ETest, ZippedPackageUpdatesAndTheSecondStartDownloadsNothing) {
    Pack(devPort);
    // As installed on a device: the package is one zip file.
    auto zipped = vela::test::RunCommand("cd " + vela::test::ShellQuote(dir.Sub("package")) + " && zip -qr " +
                                         vela::test::ShellQuote(dir.Sub("package.zip")) + " . 2>&1");
    ASSERT_EQ(zipped.exitCode, 0) << zipped.output;
    // With the unpacked package gone, the player can only read from the zip. The archive was made
    // from inside the directory, so its entries start at the package's root without a leading
    // "package/".
    engine::Directory::Delete(dir.Sub("package"), true);
    auto first = Player({"--package", dir.Sub("package.zip")});
    ASSERT_EQ(first.exitCode, 0) << first.screen;
    EXPECT_NE(first.log.find(kNew), std::string::npos) << first.log;
    EXPECT_EQ(engine::File::ReadAllText(Persistent()), engine::File::ReadAllText(Target()));
    // A run may reach the new version and still have tried to open a path inside the zip as an
    // ordinary file; this catches that in the log.
    EXPECT_EQ(first.log.find("Unable to open archive file"), std::string::npos) << first.log;
    int requests = FileRequests();

    auto second = Player({"--package", dir.Sub("package.zip")});
    ASSERT_EQ(second.exitCode, 0) << second.screen;
    EXPECT_NE(second.log.find(kNew), std::string::npos) << second.log;
    EXPECT_EQ(FileRequests(), requests) << "no file is requested again";
}

TEST_F(BootE2ETest, RollbackIsTheOlderContentRepublishedUnderAHigherVersion) {
    Pack(devPort);
    // Brings the installed version to 1.0.1 first, so that there is something to roll back from.
    auto updated = Player();
    ASSERT_EQ(updated.exitCode, 0) << updated.screen;
    ASSERT_NE(updated.log.find(kNew), std::string::npos) << updated.log;

    // Publishes the 1.0.0 files under the number 1.0.2. To the player this is an ordinary update
    // from 1.0.1 to a higher version.
    auto publish = vela::test::RunCommand(vela::test::ShellQuote(vela::test::BuiltProgram("respack")) + " publish --version " +
                                          vela::test::ShellQuote(dir.Sub("res/1.0.0")) + " --server-root " +
                                          vela::test::ShellQuote(dir.Sub("server")) + " --as-version 1.0.2 --signing-key " +
                                          vela::test::ShellQuote(std::string(VELA_SOURCE_DIR) + "/config/dev-keys/hot-code-signing.key") +
                                          " 2>&1");
    ASSERT_EQ(publish.exitCode, 0) << publish.output;
    auto rolledBack = Player();
    ASSERT_EQ(rolledBack.exitCode, 0) << rolledBack.screen;
    // The old game code reports its own 1.0.0, while the resources carry the new number.
    EXPECT_NE(rolledBack.log.find("TheGame.Init: game version 1.0.0, res version 1.0.2"), std::string::npos) << rolledBack.log;
}

TEST_F(BootE2ETest, PlayerLogHasAHeaderPerRunATimePerLineAndOneRotation) {
    Pack(devPort);
    const std::string logPath = dir.Sub("data/persistent/player.log");
    for (int run = 0; run < 3; ++run) {
        // Offline runs write nothing but their own boot messages, and the limit is low enough that
        // three of them pass it.
        auto offline = Player({"--offline", "--log-max-bytes", "8000"});
        ASSERT_EQ(offline.exitCode, 0) << offline.screen;
    }
    ASSERT_TRUE(engine::File::Exists(logPath + ".1")) << "three runs pass 8000 bytes";
    // Only one older file is kept, so a second rotation must not produce a ".2".
    EXPECT_FALSE(engine::File::Exists(logPath + ".2"));
    for (const std::string& path : {logPath, logPath + ".1"}) {
        SCOPED_TRACE(path);
        const std::string text = engine::File::ReadAllText(path);
        // The limit is not exact: up to 4096 bytes beyond it are accepted, which makes 12096 in
        // all.
        EXPECT_LE(text.size(), 8000u + 4096u) << "a file ends soon after its limit";
        std::istringstream lines(text);
        // Every message starts with its time; the lines of an indented JSON value follow it.
        const std::regex stamped(R"(^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \[\w+\] |===== player run |[ }\]]).*)");
        for (std::string line; std::getline(lines, line);) {
            if (line.empty()) continue;
            EXPECT_TRUE(std::regex_match(line, stamped)) << line;
        }
    }
    // The rotated file holds the older text, so it goes first to keep the order of time. The
    // header looked for may be in either file.
    const std::string all = engine::File::ReadAllText(logPath + ".1") + engine::File::ReadAllText(logPath);
    EXPECT_NE(all.find("| app 1.0.0 | res 1.0.0 | args: --package "), std::string::npos) << all.substr(0, 400);
}

TEST_F(BootE2ETest, UnreachableOrFailingServiceStartsTheAppOnWhatIsInPlace) {
    // The port is one on which nothing listens, so the version check fails at the connection.
    Pack(vela::test::ClosedLoopbackPort());
    auto unreachable = Player();
    ASSERT_EQ(unreachable.exitCode, 0) << unreachable.screen;
    EXPECT_NE(unreachable.log.find(kOld), std::string::npos) << unreachable.log;

    // Packs the same directory again, now for the running devserver; the offer then has to be
    // replaced after this, because the fault must stand in the packed one's place.
    Pack(devPort);
    Offer(R"({"fault":{"status":500,"body":"down"}})");
    auto failing = Player();
    ASSERT_EQ(failing.exitCode, 0) << failing.screen;
    EXPECT_NE(failing.log.find(kOld), std::string::npos) << failing.log;
    EXPECT_FALSE(engine::File::Exists(Persistent()));

    // The failing offer is still in place, but with --offline the start must not depend on it.
    auto offline = Player({"--offline"});
    ASSERT_EQ(offline.exitCode, 0) << offline.screen;
    EXPECT_NE(offline.log.find(kOld), std::string::npos) << offline.log;
}

TEST_F(BootE2ETest, MissingFileOnTheServerFailsTheUpdateUntilItIsBack) {
    Pack(devPort);
    // With patches on offer the game module would be rebuilt from one, and its missing whole file
    // would not be noticed.
    ServeWholeFilesOnly();
    // The game module of 1.0.1 is one of the new files: take it away.
    std::string manifest = engine::File::ReadAllText(Target());
    std::smatch m;
    ASSERT_TRUE(std::regex_search(manifest, m, std::regex("RawFiles/hotdlls/game\\.dll\\.bytes;\\d+;([0-9a-f]+);")));
    std::string file = dir.Sub("server/gp/" + m[1].str() + ".bytes");
    ASSERT_TRUE(engine::File::Exists(file));
    engine::File::Move(file, file + ".away");

    auto failed = Player();
    // A failed update is no failed run: the player still exits with 0, having started the game on
    // the packaged version.
    ASSERT_EQ(failed.exitCode, 0) << failed.screen;
    EXPECT_NE(failed.log.find(kOld), std::string::npos) << failed.log;
    EXPECT_FALSE(engine::File::Exists(Persistent())) << "the persistent manifest is untouched";
    const std::string name = m[1].str() + ".bytes";
    EXPECT_NE(failed.screen.find("update failed: HttpError 404 for " + name + "; starting on 1.0.0"), std::string::npos)
        << failed.screen;
    EXPECT_NE(failed.log.find("A download attempt failed: http://127.0.0.1:" + std::to_string(devPort) + "/gp/" + name +
                              " (HTTP status 404, HTTP status 404)"),
              std::string::npos)
        << failed.log;
    EXPECT_NE(failed.log.find("The resource update failed: HttpError 404 for " + name), std::string::npos) << failed.log;

    // The third run uses the same data directory, so it also shows that the failed attempt left
    // nothing that stands in the way of a later one.
    engine::File::Move(file + ".away", file);
    auto fixed = Player();
    ASSERT_EQ(fixed.exitCode, 0) << fixed.screen;
    EXPECT_NE(fixed.log.find(kNew), std::string::npos) << fixed.log;
    EXPECT_EQ(engine::File::ReadAllText(Persistent()), engine::File::ReadAllText(Target()));
}

TEST_F(BootE2ETest, DamagedFileIsNamedWithItsCrcErrorAndTheGameStartsOnTheCurrentVersion) {
    Pack(devPort);
    ServeWholeFilesOnly();
    std::string file = NewGameModuleOnServer();
    std::string bytes = engine::File::ReadAllText(file);
    // XOR with a value other than 0 always changes the byte, and the length stays the same, so
    // only the checksum can tell the difference.
    bytes[bytes.size() / 2] ^= 0x5a; // same size, other content
    engine::File::WriteAllText(file, bytes);
    auto run = Player();
    ASSERT_EQ(run.exitCode, 0) << run.screen;
    EXPECT_NE(run.log.find(kOld), std::string::npos) << run.log;
    const std::string name = engine::Path::GetFileName(file);
    // The type and code, and what did not match.
    EXPECT_NE(run.screen.find("update failed: MultiCrc32Error 0 for " + name + ": the body's CRC-32 is "), std::string::npos)
        << run.screen;
    EXPECT_NE(run.screen.find("; starting on 1.0.0"), std::string::npos) << run.screen;
    EXPECT_NE(run.log.find("(HTTP status 200, the body's CRC-32 is "), std::string::npos) << run.log;
    EXPECT_FALSE(engine::File::Exists(Cache(name))) << "a file that failed its check is never stored";
}

TEST_F(BootE2ETest, ResourceServerThatNeverAnswersEndsTheUpdateWithinTheWaitAndTheGameStarts) {
    vela::test::SilentListener silent;
    // The version check is answered by the devserver, while the files are asked for at a port that
    // stays silent; the update therefore starts and then stalls at its first download, the
    // manifest.
    Pack(devPort, silent.port());
    const auto start = std::chrono::steady_clock::now();
    auto run = Player();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(run.exitCode, 0) << run.screen;
    EXPECT_NE(run.log.find(kOld), std::string::npos) << run.log;
    EXPECT_NE(run.screen.find("update failed: no data came for 5 seconds for the target manifest "), std::string::npos)
        << run.screen;
    // Leaves room for the start of the process around the five-second wait, yet stays far below
    // the 60 seconds at which the player would end by itself.
    EXPECT_LT(seconds, 20) << "the manifest's wait ends five seconds after its start without a byte";
}

TEST_F(BootE2ETest, BootFailuresEndThePlayerAtOnceWithOneLineAndExitCodeThree) {
    Pack(devPort);
    const std::string appConfig = dir.Sub("package/Resources/AppConfig.asset");
    // The good contents are kept in memory because the cases delete or overwrite the files, and
    // the repairs write them back.
    const std::string goodConfig = engine::File::ReadAllText(appConfig);
    const std::string langTable = dir.Sub("package/Resources/Txts/AppTxt_EN.txt");
    const std::string builtInManifest = dir.Sub("package/MyRes/VersionedResManifest.txt");
    const std::string goodManifest = engine::File::ReadAllText(builtInManifest);
    // One way to break the package, how to undo it, and the start of the line the player must
    // print. That line names the boot step that failed, so each case also pins down where the
    // damage is noticed.
    struct Case {
        const char* name;
        std::function<void()> damage, repair;
        const char* line;
    } cases[] = {
        {"no AppConfig", [&] { engine::File::Delete(appConfig); }, [&] { engine::File::WriteAllText(appConfig, goodConfig); },
         "player: the boot failed in LogAppEnv: "},
        {"a damaged AppConfig", [&] { engine::File::WriteAllText(appConfig, "{\"type\": \"AppConfig\", \"data\": {"); },
         [&] { engine::File::WriteAllText(appConfig, goodConfig); }, "player: the boot failed in LogAppEnv: "},
        {"no launch texts", [&] { engine::File::Move(langTable, langTable + ".away"); },
         [&] { engine::File::Move(langTable + ".away", langTable); }, "player: the boot failed in InitBasic: "},
        {"a damaged built-in manifest", [&] { engine::File::WriteAllText(builtInManifest, "garbage;x\n"); },
         [&] { engine::File::WriteAllText(builtInManifest, goodManifest); }, "player: the boot failed in CheckVerUpdate: "},
    };
    // The cases share one package, so each has to be repaired before the next. The checks are
    // EXPECTs for that reason: a failing one still reaches c.repair().
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        const auto start = std::chrono::steady_clock::now();
        auto run = Player();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(run.exitCode, 3) << run.screen;
        EXPECT_NE(run.screen.find(c.line), std::string::npos) << run.screen;
        EXPECT_LT(seconds, 15) << "not when --seconds 60 runs out";
        c.repair();
    }
}

TEST_F(BootE2ETest, LinuxPlayerBootsThroughAnUpdateWithoutTheAnalyticsPlugin) {
    Pack(devPort);
    auto run = Player({"--platform", "LinuxPlayer"});
    ASSERT_EQ(run.exitCode, 0) << run.screen;
    EXPECT_NE(run.log.find(kNew), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("exists on Android only; its calls are dropped"), std::string::npos) << run.log;
}

TEST_F(BootE2ETest, InterruptedDuringTheDownloadsSavesTheListsAndTheNextStartResumesWithRanges) {
    // The fixture's server has no rate limit, so it is replaced; Pack comes after the restart
    // because it needs the new port.
    devserver.reset();
    StartDevServer({"--file-rate", "1000000"}); // the game module takes seconds
    Pack(devPort);
    ServeWholeFilesOnly(); // a large file, resumed
    {
        // Started directly instead of through Player(), which would wait for the end and leave no
        // moment for a signal.
        ChildProcess player(vela::test::BuiltProgram("player"), PlayerArgs(), dir.Sub("interrupted.out"));
        ASSERT_TRUE(WaitForOutput(player, "Download Files...")) << player.Output();
        // Stopped once part of a large file has come: a small body is written
        // whole just before it is checked and renamed, so its partial file
        // (there while it is checked) is no transfer that a resume continues.
        auto partlyThere = [&] {
            if (!engine::Directory::Exists(dir.Sub("data/cache/MyRes"))) return false;
            for (const auto& f : engine::Directory::GetFiles(dir.Sub("data/cache/MyRes"))) {
                // The length is tested first, since size() - 5 would wrap around for a shorter
                // name.
                if (f.size() <= 5 || f.compare(f.size() - 5, 5, ".part") != 0) continue;
                std::error_code gone; // a part may be renamed into place between the listing and this look
                const auto size = std::filesystem::file_size(f, gone);
                // More than 1048576 bytes must be on disk, which sets a transfer in progress apart
                // from a small file that is just being checked.
                if (!gone && size > (1u << 20)) return true;
            }
            return false;
        };
        for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
             !partlyThere() && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(partlyThere()) << player.Output();
        player.Kill(SIGINT);
        // 130 is 128 plus 2, the number of SIGINT, the customary exit code of a program ended that
        // way.
        EXPECT_EQ(player.Wait(std::chrono::seconds(10)), 130) << player.Output();
        EXPECT_NE(player.Output().find("\ninterrupted; the update continues at the next start\n"), std::string::npos)
            << player.Output();
    }
    // The saved list and the missing persistent manifest together are the state that the next
    // start resumes from.
    EXPECT_TRUE(engine::File::Exists(dir.Sub("data/cache/MyRes/DownloadList.txt")));
    EXPECT_FALSE(engine::File::Exists(Persistent()));
    auto resumed = Player();
    ASSERT_EQ(resumed.exitCode, 0) << resumed.screen;
    EXPECT_NE(resumed.log.find(kNew), std::string::npos) << resumed.log;
    EXPECT_NE(resumed.log.find("Resuming the download of "), std::string::npos) << resumed.log;
    // 206 is HTTP's Partial Content: the server sent only the missing part of a file.
    EXPECT_NE(devserver->Output().find(" 206 "), std::string::npos) << "the rest came as a range";
}

TEST_F(BootE2ETest, OptionalAppUpdateShowsTheTipAndTheBootGoesOn) {
    Pack(devPort);
    std::string offer = engine::File::ReadAllText(dir.Sub("server/_offers/gp.json"));
    auto hotAt = offer.find("\"hot\"");
    ASSERT_NE(hotAt, std::string::npos) << offer;
    // Inserted right before the "hot" key and ending in a comma, so the offer stays valid JSON and
    // carries both the app update and the resource update.
    offer.insert(hotAt, R"("force":{"update_version":"1.1.0","update_type":1,"reward":{"1":"100"},"notice_info":"New"},)");
    Offer(offer);
    // The answer comes from the command line, since nobody is there to press a button of the tip.
    auto run = Player({"--answer-app-update", "ignore"});
    ASSERT_EQ(run.exitCode, 0) << run.screen;
    EXPECT_NE(run.screen.find("app update offered: New (reward 100) [Update] [Close]"), std::string::npos) << run.screen;
    EXPECT_NE(run.log.find(kNew), std::string::npos) << run.log;
}

// A notice from the service is shown and logged as text: the escape
// sequences, C1 controls and bidirectional overrides in it reach neither the
// terminal nor the log as themselves.
TEST_F(BootE2ETest, AnAppUpdateNoticeReachesTheTerminalAndTheLogEscaped) {
    Pack(devPort);
    std::string offer = engine::File::ReadAllText(dir.Sub("server/_offers/gp.json"));
    auto hotAt = offer.find("\"hot\"");
    ASSERT_NE(hotAt, std::string::npos) << offer;
    // Clear screen, set the window title, a C1 CSI colour, and a right-to-left override.
    offer.insert(hotAt, "\"force\":{\"update_version\":\"1.1.0\",\"update_type\":1,\"reward\":{\"1\":\"100\"},"
                        "\"notice_info\":\"\\u001b[2J\\u001b]0;pwned\\u0007\xc2\x9b" "31mNew\xe2\x80\xae" "txt.exe\"},");
    // The offer carries the controls in both forms: ESC and BEL as JSON escapes, U+009B and U+202E
    // as raw UTF-8 bytes. The literals are split after \x9b and \xae so that the compiler ends the
    // hex escape there; "31" would otherwise be read as more of its digits.
    Offer(offer);
    auto run = Player({"--answer-app-update", "ignore"});
    ASSERT_EQ(run.exitCode, 0) << run.screen;
    // Each control must show as readable text, such as \x1b for ESC, with the harmless characters
    // around it unchanged.
    EXPECT_NE(run.screen.find("app update offered: \\x1b[2J\\x1b]0;pwned\\x07\\u009b31mNew\\u202etxt.exe (reward 100)"),
              std::string::npos)
        << run.screen;
    // Holds a reference, not a copy; `run` outlives the loop, so it stays valid.
    struct Shown {
        const char* where;
        const std::string& text;
    } shown[] = {{"terminal", run.screen}, {"log", run.log}};
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.where);
        EXPECT_EQ(s.text.find('\x1b'), std::string::npos);
        EXPECT_EQ(s.text.find("\xc2\x9b"), std::string::npos);
        EXPECT_EQ(s.text.find("\xe2\x80\xae"), std::string::npos);
    }
    EXPECT_NE(run.log.find(kNew), std::string::npos) << run.log;
}

// A version check that gets no usable answer is said on the terminal in one
// line and logged as a warning; the app starts on what it has.
TEST_F(BootE2ETest, AFailedVersionCheckIsOneLineAndAWarningAndTheGameStarts) {
    vela::test::TestHttpServer service;
    vela::test::SilentListener silent;
    // The port comes from a function so that a case's answer is registered only when its turn
    // comes: two cases use the same path on the same server, and setting both up beforehand would
    // mix them.
    struct Case {
        const char* name;
        std::function<int()> servicePort;
        std::string reason;
    } cases[] = {
        {"a 500", [&] { service.Respond("/ver/update", vela::test::TestResponse::Status(500, "down")); return service.port(); },
         "HTTP status 500"},
        {"an answer that cannot be read", [&] { service.Respond("/ver/update", vela::test::TestResponse::Ok("<html>")); return service.port(); },
         "the answer cannot be read: "},
        {"no answer in time", [&] { return silent.port(); },
         "no answer (the service cannot be reached, or took more than 5 seconds)"},
        {"nobody listens", [&] { return vela::test::ClosedLoopbackPort(); },
         "no answer (the service cannot be reached, or took more than 5 seconds)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Packs anew for each case, with the devserver as the resource port, so that the version
        // check is the only thing that fails.
        Pack(c.servicePort(), devPort);
        auto run = Player();
        ASSERT_EQ(run.exitCode, 0) << run.screen;
        EXPECT_NE(run.log.find(kOld), std::string::npos) << run.log;
        EXPECT_NE(run.screen.find("version check failed: " + c.reason), std::string::npos) << run.screen;
        EXPECT_NE(run.screen.find("; starting on 1.0.0\n"), std::string::npos) << run.screen;
        EXPECT_NE(run.log.find("[Warning] The version check failed: " + c.reason), std::string::npos) << run.log;
        EXPECT_EQ(run.screen.find("update failed"), std::string::npos) << "one line, not two";
    }
}

// A person who closes the app-update tip, played by an input script: the
// click goes through the event system to the tip's close button, the boot
// goes on, and every frame whose UI changed is kept as a picture and a dump.
TEST_F(BootE2ETest, ScriptedClickClosesTheAppUpdateTipAndChangedFramesArePictured) {
    Pack(devPort);
    std::string offer = engine::File::ReadAllText(dir.Sub("server/_offers/gp.json"));
    auto hotAt = offer.find("\"hot\"");
    ASSERT_NE(hotAt, std::string::npos) << offer;
    offer.insert(hotAt, R"("force":{"update_version":"1.1.0","update_type":1,"reward":{"1":"100"},"notice_info":"New"},)");
    Offer(offer);
    const std::string close = "Scene(Clone)/UICanvas/UIPanelAppUpdateTip(Clone)/Window/BtnClose";
    std::string script = "# the tip shows when the version check answers; until then the clicks find nothing\n";
    // Gives 120 clicks, at frames 10, 20 and so on up to 1200, because the frame in which the tip
    // appears depends on how soon the service answers.
    for (int frame = 10; frame <= 1200; frame += 10) script += "at " + std::to_string(frame) + " click " + close + "\n";
    engine::File::WriteAllText(dir.Sub("input.txt"), script);
    const std::string shots = dir.Sub("shots");
    // Pictures and dumps go to the same directory, so that they can be paired by name below.
    auto run = Player({"--input", dir.Sub("input.txt"), "--screenshot", shots, "--dump-ui", "change", "--dump-ui-to", shots});
    ASSERT_EQ(run.exitCode, 0) << run.screen;
    // Names the object under the pointer, so it shows that a click landed on the button and not
    // merely that the script was played.
    EXPECT_NE(run.log.find(" (over " + close + ")"), std::string::npos) << "the click reached the button\n" << run.log;
    EXPECT_NE(run.log.find(kNew), std::string::npos) << "the boot went on after the tip closed\n" << run.log;
    EXPECT_NE(run.screen.find(" screenshots in " + shots), std::string::npos) << run.screen;

    int tipFrames = 0;
    for (auto& entry : std::filesystem::directory_iterator(shots)) {
        const std::string name = entry.path().filename().string();
        // Skips the pictures and whatever else is in the directory; only the dumps are read, and
        // of those only the ones that contain the tip's button.
        if (name.rfind("ui-frame-", 0) != 0) continue;
        if (engine::File::ReadAllText(entry.path().string()).find(close) == std::string::npos) continue;
        ++tipFrames;
        // Drops the "ui-" in front and a four-character extension behind: "ui-frame-12.txt" has 15
        // characters, 8 are kept from position 3, and the picture is "frame-12.png".
        const std::string picture = shots + "/" + name.substr(3, name.size() - 3 - 4) + ".png";
        ASSERT_TRUE(engine::File::Exists(picture)) << picture;
        // A PNG file begins with the byte 0x89 followed by the letters PNG, so the second byte is
        // 'P'.
        EXPECT_EQ(engine::File::ReadAllBytes(picture).at(1), 'P') << "a PNG file";
    }
    // Without this the loop would also pass if no dump had shown the tip.
    EXPECT_GT(tipFrames, 0) << "a dump shows the tip";
}

TEST_F(BootE2ETest, PlayerKilledDuringTheDownloadsCompletesTheUpdateOnTheNextStart) {
    devserver.reset();
    // Each file is held back, so the downloads are still under way when the kill comes.
    StartDevServer({"--file-delay-ms", "700"});
    Pack(devPort);
    {
        ChildProcess player(vela::test::BuiltProgram("player"), PlayerArgs(), dir.Sub("killed.out"));
        ASSERT_TRUE(WaitForOutput(player, "Download Files...")) << player.Output();
        // SIGKILL can't be handled, so unlike the SIGINT test the player gets no chance to save
        // its lists or finish its log.
        player.Kill(SIGKILL);
        // 128 plus 9, that is 137.
        EXPECT_EQ(player.Wait(std::chrono::seconds(10)), 128 + SIGKILL);
    }
    // The killed run's log holds whole lines, up to those of the frames
    // before the downloads showed (the manifest's answer came frames earlier).
    const std::string killedLog = engine::File::ReadAllText(dir.Sub("data/persistent/player.log"));
    ASSERT_FALSE(killedLog.empty());
    EXPECT_EQ(killedLog.rfind("===== player run ", 0), 0u) << killedLog;
    EXPECT_NE(killedLog.find("DownloadTargetVersionedResManifestTxt, responsed: True"), std::string::npos) << killedLog;
    // A last byte other than a newline would mean that a line was cut in the middle.
    EXPECT_EQ(killedLog.back(), '\n') << killedLog;
    EXPECT_FALSE(engine::File::Exists(Persistent()));
    auto resumed = Player();
    ASSERT_EQ(resumed.exitCode, 0) << resumed.screen;
    EXPECT_NE(resumed.log.find(kNew), std::string::npos) << resumed.log;
    EXPECT_EQ(engine::File::ReadAllText(Persistent()), engine::File::ReadAllText(Target()));
    // At most the two new files are downloaded again (neither was saved as completed: the
    // list is saved every tenth completion). Counted from the resumed player's own log, since
    // the server may still be answering the killed run's requests.
    size_t downloads = 0;
    for (size_t pos = 0; (pos = resumed.log.find("Downloading item... : ", pos)) != std::string::npos; ++pos) ++downloads;
    // At least one, because the kill came before the update was complete; a count of 0 would mean
    // that the test did not interrupt any download.
    EXPECT_GE(downloads, 1u);
    EXPECT_LE(downloads, 2u);
}

TEST_F(BootE2ETest, UpdateFromNginxServingThePublishedFiles) {
    vela::test::NginxServer nginx(dir.Sub("nginx"), dir.Sub("server"));
    // The version check still goes to the devserver; only the files come from nginx, which serves
    // the same directory.
    Pack(devPort, nginx.port());
    ServeWholeFilesOnly();
    // Half of the game module came in an earlier run: nginx sends the rest as a range.
    const std::string module = NewGameModuleOnServer();
    const std::string bytes = engine::File::ReadAllText(module);
    // No player has run yet, so the cache directory has to be made by hand.
    engine::Directory::CreateDirectory(dir.Sub("data/cache/MyRes"));
    // The ".part" suffix marks an unfinished download. The half is rounded down, so of 1001 bytes
    // 500 are in place and nginx has 501 left to send.
    engine::File::WriteAllText(Cache(engine::Path::GetFileName(module)) + ".part", bytes.substr(0, bytes.size() / 2));
    auto run = Player();
    ASSERT_EQ(run.exitCode, 0) << run.screen << nginx.ErrorLog();
    EXPECT_NE(run.log.find(kNew), std::string::npos) << run.log;
    EXPECT_EQ(engine::File::ReadAllText(Persistent()), engine::File::ReadAllText(Target()));
    EXPECT_NE(nginx.AccessLog().find("GET /gp/"), std::string::npos) << nginx.AccessLog();
    // Shows that the prepared half was used: a download from the start would have been answered
    // with 200.
    EXPECT_NE(nginx.AccessLog().find(" 206 "), std::string::npos) << nginx.AccessLog();
    EXPECT_EQ(FileRequests(), 0) << "the files came from nginx";
}

} // namespace
