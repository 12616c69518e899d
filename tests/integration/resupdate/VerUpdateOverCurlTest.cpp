// The version-update orchestrator with the shell's real fetchers over libcurl:
// the version-check service and the resource server are the loopback test
// server; the tiper, displayer and listener record what they are told.
#include "app/VerUpdateTargetInfoFetcher.h"
#include "framework/assets/IntegrityUtility.h"
#include "framework/core/AppConfig.h"
#include "framework/verupdate/BackgroundDeletes.h"
#include "framework/verupdate/VerUpdate.h"
#include "framework/verupdate/VerUpdateCurInfoFetcher.h"
#include "tests/integration/resupdate/ResUpdateFixture.h"
#include "tests/support/Command.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>

namespace {

using vela::VerUpdatePhase;
using vela::test::MakeTestRes;
using vela::test::TestRes;
using vela::test::TestResponse;

// Expected when a run ends without touching resources: nothing offered, equal versions, a failed
// check, an unreadable version, a declined update or built-in mode. The phases don't tell these
// apart; the tips and listener events do.
const std::vector<VerUpdatePhase> kNoResUpdate = {VerUpdatePhase::Start, VerUpdatePhase::FetchCurVerInfo,
                                                  VerUpdatePhase::FetchTargetVerInfo, VerUpdatePhase::CheckAppUpdate,
                                                  VerUpdatePhase::Finish};
// Expected of the runs that end with "end 1": files are downloaded first and copied into place in
// a later phase, so Finish comes after both.
const std::vector<VerUpdatePhase> kFullResUpdate = {
    VerUpdatePhase::Start,        VerUpdatePhase::FetchCurVerInfo,           VerUpdatePhase::FetchTargetVerInfo,
    VerUpdatePhase::CheckAppUpdate, VerUpdatePhase::DownloadTargetManifestTxt, VerUpdatePhase::DownloadFileList,
    VerUpdatePhase::CopyFileList, VerUpdatePhase::Finish};
// A manifest that cannot be fetched skips the file phases, yet Finish is still reported.
const std::vector<VerUpdatePhase> kManifestFailed = {
    VerUpdatePhase::Start, VerUpdatePhase::FetchCurVerInfo, VerUpdatePhase::FetchTargetVerInfo,
    VerUpdatePhase::CheckAppUpdate, VerUpdatePhase::DownloadTargetManifestTxt, VerUpdatePhase::Finish};

// Compares phases as names, so a failed EXPECT_EQ prints readable text and not raw enum values.
std::vector<std::string> Phases(const std::vector<VerUpdatePhase>& phases) {
    std::vector<std::string> names;
    for (auto p : phases) names.push_back(vela::VerUpdatePhaseName(p));
    return names;
}

// Sets up the two sides of an update: InstallBuiltIn writes what the package holds, ServeTarget
// and Answer script the server, and StartVerUpdate or RunVerUpdate runs the orchestrator against
// both. The server must be scripted before the run starts. A test then reads the recorders, the
// server's request counts, the log and the files on disk.
class VerUpdateOverCurlTest : public vela::test::ResUpdateOverCurlTest {
protected:
    // Called again by tests that loop over cases, after TearDown, to serve both files afresh. It
    // leaves tiper alone, so tips of an earlier case stay recorded until the test resets it.
    void SetUp() override {
        ResUpdateOverCurlTest::SetUp();
        builtInFile = Serve("RawFiles/builtin.txt", "ships in the package"); // needed when nothing is installed
        newFile = Serve("RawFiles/new.txt", "arrives with the update");
    }

    // The current resources: a built-in manifest of `version` with one file.
    void InstallBuiltIn(const std::string& version) {
        // Manifest and file are written together: the manifest names the file by its versioned
        // name, and the content lies under that same name in the built-in directory.
        vela::test::VerUpdatePlayer::WriteBuiltInManifest(vela::test::ManifestTextOf(version, {builtInFile}));
        engine::File::WriteAllText(vela::Config::builtInResDir() + "/" + builtInFile.name(), builtInFile.content);
    }
    // Serves the target manifest of `version` (the built-in file and a new one)
    // and returns the "hot" offer that names it.
    // `manifestVersion` is the version the manifest itself names (the offered one by default).
    nlohmann::json ServeTarget(const std::string& version, bool served = true, const std::string& manifestVersion = "") {
        // Every target lists both files. After InstallBuiltIn the package already holds one of
        // them, which leaves newFile as the one to download. The text is kept so that a test can
        // compare it with what got installed.
        targetText = vela::test::ManifestTextOf(manifestVersion.empty() ? version : manifestVersion, {builtInFile, newFile});
        const std::string name = "target-" + version + ".txt";
        // With `served` false the manifest itself answers 404 while its signature stays available,
        // so the failure comes from the manifest request.
        server.Respond("/res/GP/" + name, served ? TestResponse::Ok(targetText) : TestResponse::Status(404, "no such manifest"));
        // Signature and CRC are computed from the very text served, also when `manifestVersion`
        // differs from the offered version. Such a manifest passes both checks and can be refused
        // for its version alone.
        server.Respond("/res/GP/" + name + ".sig", TestResponse::Ok(vela::test::DevSignatureOf(targetText)));
        int64_t crc = vela::IntegrityUtility::CalcCrc32(engine::Bytes(targetText.begin(), targetText.end()));
        // Despite its key, "md5_pro" carries the manifest's CRC32, written as decimal text.
        return {{"hot_version", version}, {"md5_ver", name}, {"md5_pro", std::to_string(crc)}};
    }
    // A JSON `false` for `force` or `hot` means that nothing of that kind is offered. With a
    // status other than 200 the body is plain "down", so both arguments are dropped and a case may
    // still pass an offer with status 500.
    void Answer(const nlohmann::json& force, const nlohmann::json& hot, int status = 200) {
        nlohmann::json body = {{"code", 1000}, {"data", {{"force", force}, {"hot", hot}}}};
        server.Respond("/api/ver/update", TestResponse::Status(status, status == 200 ? body.dump() : "down"));
    }

    // Starts the update and returns while it is still running, so a test can hook a phase or stop
    // the run midway. The listener and displayer are new for each start; a hook such as onPhase
    // must therefore be set after this call.
    void StartVerUpdate() {
        listener = std::make_shared<vela::test::RecordingListener>();
        displayer = std::make_shared<vela::test::RecordingDisplayer>();
        auto& update = vela::VerUpdate::GetInstance();
        // The tiper and alerter are handed over as plain pointers to fixture members, so the
        // fixture must outlive the run; the displayer and listener are shared.
        update.Init(std::make_shared<vela::VerUpdateCurInfoFetcher>(), std::make_shared<vela::VerUpdateTargetInfoFetcher>(),
                    &tiper, &alerter, displayer, listener);
        // The task is kept so that a test can end the run early with StopFrameTask.
        task = host->StartFrameTask(update.DoStart());
    }
    // The result must be asserted before anything else is checked: after a run that did not end
    // within 30 seconds, the recorders hold a partial story.
    bool RunVerUpdate() {
        StartVerUpdate();
        return RunToEnd(std::chrono::seconds(30));
    }

    // Joins kind and choice into one text: a tip of kind "app" with allowIgnore set gives "app
    // ignorable", without it "app forced".
    std::vector<std::string> TipsSeen() const {
        std::vector<std::string> seen;
        for (const auto& t : tiper.tips) seen.push_back(t.kind + (t.allowIgnore ? " ignorable" : " forced"));
        return seen;
    }
    // Parses a manifest and writes it out again, summary first and then the entries in order. Two
    // manifests thus compare by content, and a difference in how the text was laid out does not
    // count.
    static std::vector<std::string> LinesOf(const std::string& manifestText) {
        vela::VersionedResManifestTxt manifest;
        manifest.ReadFromContent(manifestText);
        std::vector<std::string> lines{manifest.GetSummary()->CombineLine()};
        for (const auto& e : *manifest.GetResList()) lines.push_back(e->CombineLine());
        return lines;
    }

    // Shipped with the package and named by every target from ServeTarget; a request for it would
    // mean that a file already at hand was downloaded.
    TestRes builtInFile;
    // Named by the target but absent from the package, so its request count shows whether the file
    // downloads were reached.
    TestRes newFile;
    // Text of the manifest ServeTarget built last.
    std::string targetText;
    vela::test::RecordingTiper tiper;
    // Replaced by StartVerUpdate, so its events belong to the latest run alone.
    std::shared_ptr<vela::test::RecordingListener> listener;
};

// Runs the whole update once per row and checks everything an outsider can observe: phases,
// listener events, tips, opened URLs and the installed manifest.
TEST_F(VerUpdateOverCurlTest, PhaseSequencesOfTheDecisions) {
    // The rows show the effect of update_type: 2 leads to a tip that cannot be ignored, 1 to one
    // that can.
    const nlohmann::json forced = {{"update_version", "1.1.0"}, {"update_type", 2}, {"reward", {{"1", "100"}}}, {"notice_info", "n"}};
    const nlohmann::json optional = {{"update_version", "1.1.0"}, {"update_type", 1}, {"reward", nlohmann::json::object()}, {"notice_info", "n"}};
    // Rows are filled by position, so a field added in the middle shifts the values behind it in
    // every row. The fields up to resChoice are input, the rest is what the run must show.
    struct Case {
        const char* name;
        // Without a value no built-in manifest is written, and the run has to derive its current
        // version from the app's.
        std::optional<std::string> builtInVersion;
        nlohmann::json force = false;
        std::optional<std::string> hotVersion; // none: the service offers no resources
        int status = 200;
        bool manifestServed = true;
        bool allowAppUpdate = true;
        vela::ResUseMode mode = vela::ResUseMode::AllowHotUpdate;
        // The answers the tiper gives when asked. False ignores the app update or declines the
        // resource update; a row that shows no tip never uses them.
        std::optional<bool> appChoice = true;
        std::optional<bool> resChoice = true;
        std::vector<VerUpdatePhase> phases;
        std::vector<std::string> events;
        std::vector<std::string> tips;
        bool urlOpened = false;
    } cases[] = {
        {"app updates not allowed, the service forces one", "1.0.5", forced, "1.0.6", 200, true, false,
         vela::ResUseMode::AllowHotUpdate, true, true, kFullResUpdate, {"start", "end 1"}, {"res forced"}, false},
        {"optional app update ignored", "1.0.5", optional, std::nullopt, 200, true, true, vela::ResUseMode::AllowHotUpdate,
         false, true, kNoResUpdate, {}, {"app ignorable"}, false},
        {"forced app update accepted, the resource check still runs", "1.0.5", forced, "1.0.6", 200, true, true,
         vela::ResUseMode::AllowHotUpdate, true, true, kFullResUpdate, {"start", "end 1"}, {"app forced", "res forced"}, true},
        {"resources already at the target", "1.0.5", false, "1.0.5", 200, true, true, vela::ResUseMode::AllowHotUpdate,
         true, true, kNoResUpdate, {}, {}, false},
        {"the target manifest download fails", "1.0.5", false, "1.0.6", 200, false, true,
         vela::ResUseMode::AllowHotUpdate, true, true, kManifestFailed, {"start", "end 0"}, {"res forced"}, false},
        {"no current manifest: the app version with .0 is current", std::nullopt, false, "1.0.1", 200, true, true,
         vela::ResUseMode::AllowHotUpdate, true, true, kFullResUpdate, {"start", "end 1"}, {"res forced"}, false},
        {"the version check fails", "1.0.5", forced, "1.0.6", 500, true, true, vela::ResUseMode::AllowHotUpdate, true,
         true, kNoResUpdate, {}, {}, false},
        {"the target version is not a version text", "1.0.5", false, "1.0.x", 200, true, true,
         vela::ResUseMode::AllowHotUpdate, true, true, kNoResUpdate, {}, {}, false},
        {"the resource update is declined", "1.0.5", false, "1.0.6", 200, true, true, vela::ResUseMode::AllowHotUpdate,
         true, false, kNoResUpdate, {}, {"res forced"}, false},
        {"built-in resources only", "1.0.5", false, "1.0.6", 200, true, true, vela::ResUseMode::OnlyBuiltIn, true, true,
         kNoResUpdate, {}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already called SetUp once, so each row tears that down and builds
        // anew; the last SetUp is matched by the framework's own TearDown. Without it a manifest
        // installed by one row would become the current version of the next and break the
        // existence check below.
        TearDown();
        SetUp();
        // Clears the tips of the previous row. The choices are set after this, since the
        // assignment resets them too.
        tiper = {};
        tiper.appChoice = c.appChoice;
        tiper.resChoice = c.resChoice;
        if (c.builtInVersion) InstallBuiltIn(*c.builtInVersion);
        auto config = vela::AppConfig::Instance();
        // Both settings are written for every row, so the first row's ban on app updates does not
        // carry over to the second.
        config->allowAppUpdate = c.allowAppUpdate;
        config->resUseMode = c.mode;
        // The list of opened URLs belongs to the application, not to the fixture, so the row is
        // judged by how much it grew.
        const size_t openedBefore = engine::Application::openedURLs().size();
        nlohmann::json hot = c.hotVersion ? ServeTarget(*c.hotVersion, c.manifestServed) : nlohmann::json(false);
        Answer(c.force, hot, c.status);

        ASSERT_TRUE(RunVerUpdate());
        EXPECT_EQ(Phases(displayer->phases), Phases(c.phases));
        EXPECT_EQ(listener->events, c.events);
        EXPECT_EQ(TipsSeen(), c.tips);
        EXPECT_EQ(engine::Application::openedURLs().size() - openedBefore, c.urlOpened ? 1u : 0u);
        if (c.urlOpened) {
            EXPECT_EQ(engine::Application::openedURLs().back(), config->appDownloadURL);
        }
        // A persistent manifest may exist only after a successful update. Rows without events and
        // the row ending in "end 0" both expect none, which also shows that a failed download
        // leaves no manifest behind.
        const bool succeeded = (c.events == std::vector<std::string>{"start", "end 1"});
        EXPECT_EQ(engine::File::Exists(vela::VerUpdatePathUtility::persistentVersionedResManifestPath()), succeeded);
        // Not even the failing rows raise an alert: a failed check or download lets the boot go on
        // without one.
        EXPECT_EQ(alerter.alerts, 0);
    }
}

TEST_F(VerUpdateOverCurlTest, ASuccessfulUpdateInstallsTheTargetManifest) {
    InstallBuiltIn("1.0.5");
    Answer(false, ServeTarget("1.0.6"));
    ASSERT_TRUE(RunVerUpdate());

    EXPECT_EQ(listener->events, (std::vector<std::string>{"start", "end 1"}));
    ASSERT_TRUE(engine::File::Exists(vela::VerUpdatePathUtility::persistentVersionedResManifestPath()));
    // Compares parsed lines, so the installed file has to agree with the target in summary,
    // entries and order.
    EXPECT_EQ(LinesOf(engine::File::ReadAllText(vela::VerUpdatePathUtility::persistentVersionedResManifestPath())),
              LinesOf(targetText));
    EXPECT_EQ(displayer->curAppVersions, (std::vector<std::string>{"1.0.0"}));
    // The current resource version is shown twice: 1.0.5 as found at the start, then 1.0.6 once
    // the target has been installed.
    EXPECT_EQ(displayer->curResVersions, (std::vector<std::string>{"1.0.5", "1.0.6"}));
    EXPECT_EQ(displayer->targetResVersions, (std::vector<std::string>{"1.0.6"}));
    // The built-in file is read from the package; only the new one came down.
    EXPECT_EQ(server.RequestCount(ServedPath(newFile)), 1u);
    EXPECT_EQ(server.RequestCount(ServedPath(builtInFile)), 0u);
    EXPECT_EQ(engine::File::ReadAllText(HotPath(newFile)), newFile.content);
    EXPECT_TRUE(log.Contains("m_CurVerInfo.curNonNullResVersion: 1.0.5, m_TargetVerInfo.targetResVersion: 1.0.6"));
    EXPECT_FALSE(engine::Directory::Exists(vela::Config::tempCacheResDir())) << "the cache is cleared once installed";
    // The orchestrator is one instance for the process, so a reason left by an earlier failed run
    // would show up here.
    EXPECT_FALSE(vela::VerUpdate::GetInstance().resUpdateFailureReason());
}

// The package's file that an installed version had replaced comes back with
// the target: it is copied from the package, not downloaded.
TEST_F(VerUpdateOverCurlTest, AFileRevertedToItsBuiltInContentIsNotDownloaded) {
    InstallBuiltIn("1.0.5");
    // The installed 1.0.6 names newFile alone, so builtInFile counts as missing when 1.0.7 names
    // both.
    vela::test::VerUpdatePlayer::WritePersistentManifest(vela::test::ManifestTextOf("1.0.6", {newFile}));
    engine::File::WriteAllText(HotPath(newFile), newFile.content);
    Answer(false, ServeTarget("1.0.7")); // the built-in file and the installed one
    ASSERT_TRUE(RunVerUpdate());

    EXPECT_EQ(listener->events, (std::vector<std::string>{"start", "end 1"}));
    EXPECT_EQ(server.RequestCount(ServedPath(builtInFile)), 0u);
    EXPECT_EQ(server.RequestCount(ServedPath(newFile)), 0u);
    // The one reused file is builtInFile, taken from the package. The file newFile is already in
    // place and needs no copy, so it isn't counted.
    EXPECT_TRUE(log.Contains("Held files reused instead of downloaded: 1 (")) << testing::PrintToString(log.Messages());
    EXPECT_EQ(LinesOf(engine::File::ReadAllText(vela::VerUpdatePathUtility::persistentVersionedResManifestPath())),
              LinesOf(targetText));
}

// The installed manifest reaches the disk in the order that survives a power
// cut at any point: its data is flushed before it is renamed over the old one,
// and its directory after. The test runs a successful update of its own in a
// child under strace and reads the order of the calls on the manifest.
TEST_F(VerUpdateOverCurlTest, TheInstalledManifestIsFlushedThenRenamedThenItsDirectoryFlushed) {
    constexpr const char* kChild = "VELA_TRACED_CHILD";
    // This body runs twice. The child, marked by kChild, performs the update and returns here; the
    // parent skips this block, starts the child under strace and judges the trace. A failed
    // assertion in the child reaches the parent as a nonzero exit code.
    if (InChild(kChild)) {
        InstallBuiltIn("1.0.5");
        Answer(false, ServeTarget("1.0.6"));
        ASSERT_TRUE(RunVerUpdate());
        ASSERT_EQ(listener->events, (std::vector<std::string>{"start", "end 1"}));
        return;
    }
    if (vela::test::RunCommand("strace -V >/dev/null 2>&1").exitCode != 0) GTEST_SKIP() << "strace is not installed";
    vela::test::TempDir out;
    const std::string trace = out.Sub("strace.txt");
    // -f follows the child's other threads, where a flush may happen, and -y prints the path next
    // to each descriptor, without which an fsync could not be tied to a file. The filter keeps the
    // trace down to flushes and renames.
    ChildRun run = RunThisTestInChild(
        {"/usr/bin/strace", "-f", "-qq", "-y", "-o", trace, "-e", "trace=fsync,fdatasync,rename,renameat,renameat2"}, kChild);
    // strace can be installed and still be denied ptrace, as in some containers. That is tested
    // before the exit code, so such a machine skips the test and does not fail it.
    if (run.exitCode != 0 && run.output.find("PTRACE") != std::string::npos) GTEST_SKIP() << "strace cannot trace here: " << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // Each call as "<call> <first path>", in order (a call another thread
    // interrupts is written when it starts). The child has directories of its
    // own: its manifest is known by the end of its path.
    auto endsWith = [](const std::string& text, const std::string& end) {
        // The length is compared first: for a shorter text the unsigned subtraction would wrap
        // around and compare would throw.
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    };
    // Keeps the last directory names only, as the child's root differs from the parent's. For
    // example, a persistent path /tmp/a/data with resources in /tmp/a/data/hot would give
    // "/data/hot".
    const std::string dirEnd = "/" + engine::Path::GetFileName(engine::Application::persistentDataPath()) + "/" +
                               engine::Path::GetFileName(vela::Config::hotUpdateResDir());
    const std::string manifestEnd = dirEnd + "/" + vela::Config::kVersionedResManifestTxtName;
    std::vector<std::string> calls;
    std::istringstream lines(engine::File::ReadAllText(trace));
    // Group 1 is the call. Group 2 is the path of a descriptor, as in `fsync(7</x/y>)`; group 3 is
    // the quoted source of a rename, after an optional AT_FDCWD. The leading number is the process
    // id that -f adds. A "resumed" line doesn't match, so an interrupted call is counted once.
    const std::regex call(R"re(^\d+\s+(fsync|fdatasync|rename|renameat|renameat2)\((?:\d+<([^>]*)>|(?:AT_FDCWD(?:<[^>]*>)?, )?"([^"]*)"))re");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, call)) continue;
        const std::string name = m[1];
        const std::string path = m[2].matched ? m[2].str() : m[3].str();
        // True for rename, renameat and renameat2 alike: rfind with position 0 tests the start of
        // the text.
        if (name.rfind("rename", 0) == 0) {
            // The target of the rename decides what it publishes.
            if (line.find(manifestEnd + "\"") != std::string::npos) calls.push_back("rename " + path);
        } else if (endsWith(path, dirEnd)) {
            // The path has to end with the directory, so a flush of a file inside it isn't taken
            // for a flush of the directory.
            calls.push_back("flush dir");
        } else if (path.find(manifestEnd) != std::string::npos) {
            // Searches for the manifest name anywhere in the path, because the temporary file
            // carries that name plus a suffix.
            calls.push_back("flush " + path);
        }
    }
    auto renamed = std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("rename ", 0) == 0; });
    ASSERT_NE(renamed, calls.end()) << testing::PrintToString(calls);
    // Cuts off "rename ", seven characters, and leaves the temporary file that was moved into
    // place.
    const std::string temp = renamed->substr(7);
    // The search stops at the rename, so reaching `renamed` means not found. The sequence "flush
    // T", "rename T", "flush dir" passes; a flush of another file, or of T after the rename, does
    // not.
    EXPECT_NE(std::find(calls.begin(), renamed, "flush " + temp), renamed)
        << "the manifest's data is flushed before it is renamed into place: " << testing::PrintToString(calls);
    // Starts at the rename: a directory flush before it would not make the new name durable.
    EXPECT_NE(std::find(renamed, calls.end(), std::string("flush dir")), calls.end())
        << "its directory is flushed after the rename: " << testing::PrintToString(calls);
}

TEST_F(VerUpdateOverCurlTest, AFailedUpdateLeavesThePersistentManifestAsItWas) {
    const std::string installed = vela::test::ManifestTextOf("1.0.5", {builtInFile});
    vela::test::VerUpdatePlayer::WritePersistentManifest(installed);
    Answer(false, ServeTarget("1.0.6"));
    // Replaces the answer SetUp registered for newFile. The manifest still arrives intact, so the
    // run fails in the middle of the file downloads.
    server.Respond(ServedPath(newFile), TestResponse::Status(404, "gone"));
    ASSERT_TRUE(RunVerUpdate());

    EXPECT_EQ(listener->events, (std::vector<std::string>{"start", "end 0"}));
    // Compares the raw text, not the parsed lines: the old manifest must be there byte for byte.
    EXPECT_EQ(engine::File::ReadAllText(vela::VerUpdatePathUtility::persistentVersionedResManifestPath()), installed);
    EXPECT_EQ(displayer->phases.back(), VerUpdatePhase::Finish);
    // The reason gives the HTTP status and the versioned name of the file that failed.
    EXPECT_EQ(vela::VerUpdate::GetInstance().resUpdateFailureReason(), "HttpError 404 for " + newFile.name());
}

// The copies are in place but the manifest cannot take its place (here a
// directory holds its name, which no rename replaces): the update ends as
// failed with the reason, and the boot goes on, as for any other failure.
TEST_F(VerUpdateOverCurlTest, AManifestThatCannotBeInstalledEndsTheUpdateAsFailed) {
    InstallBuiltIn("1.0.5");
    const std::string manifest = vela::VerUpdatePathUtility::persistentVersionedResManifestPath();
    engine::Directory::CreateDirectory(manifest);
    // With a file inside, the directory can't be removed as an empty one either, so the name stays
    // blocked for the whole run.
    engine::File::WriteAllText(manifest + "/keep", "x");
    Answer(false, ServeTarget("1.0.6"));
    ASSERT_TRUE(RunVerUpdate());

    EXPECT_EQ(listener->events, (std::vector<std::string>{"start", "end 0"}));
    EXPECT_EQ(vela::VerUpdate::GetInstance().resUpdateFailureReason(), "the target manifest cannot be installed");
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "The target manifest cannot be installed: ")) << testing::PrintToString(log.Messages());
    EXPECT_EQ(engine::File::ReadAllText(HotPath(newFile)), newFile.content) << "the copies stay for the next start";
}

TEST_F(VerUpdateOverCurlTest, AManifestNamingPathsOutsideItsDirectoriesIsRefused) {
    InstallBuiltIn("1.0.5");
    for (const char* md5 : {"../../escaped", "sub/dir", "..\\up"}) {
        SCOPED_TRACE(md5);
        listener.reset();
        // The bad entry is added before the signature and CRC are computed, so both match and the
        // refusal has to come from the entry's name.
        const std::string text = vela::test::ManifestTextOf("1.0.6", {newFile}) + "\nRawFiles/evil.txt;4;" + md5 + ";0";
        server.Respond("/res/GP/evil.txt", TestResponse::Ok(text));
        server.Respond("/res/GP/evil.txt.sig", TestResponse::Ok(vela::test::DevSignatureOf(text)));
        int64_t crc = vela::IntegrityUtility::CalcCrc32(engine::Bytes(text.begin(), text.end()));
        Answer(false, {{"hot_version", "1.0.6"}, {"md5_ver", "evil.txt"}, {"md5_pro", std::to_string(crc)}});
        server.Respond(std::string("/res/GP/") + md5 + ".txt", TestResponse::Ok("evil"));
        ASSERT_TRUE(RunVerUpdate());
        EXPECT_EQ(listener->events, (std::vector<std::string>{"start", "end 0"}));
        // The valid entry isn't fetched either: one bad name refuses the whole manifest before any
        // file download.
        EXPECT_EQ(server.RequestCount(ServedPath(newFile)), 0u);
        EXPECT_FALSE(engine::File::Exists(vela::VerUpdatePathUtility::persistentVersionedResManifestPath()));
    }
    // The walk starts two levels above the hot update directory, because that is where
    // "../../escaped" would land from inside it.
    for (auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(vela::Config::hotUpdateResDir()).parent_path().parent_path()))
        EXPECT_EQ(entry.path().filename().string().find("escaped"), std::string::npos) << entry.path();
}

TEST_F(VerUpdateOverCurlTest, AManifestOfAnotherVersionThanTheOfferedOneIsRefused) {
    // A correctly signed manifest of an older version, offered as a newer one.
    InstallBuiltIn("1.0.5");
    // The offer and the manifest's file name say 9.9.9 while the text says 1.0.4. Signature and
    // CRC are valid, which leaves the version comparison as the ground for refusal.
    Answer(false, ServeTarget("9.9.9", true, "1.0.4"));
    ASSERT_TRUE(RunVerUpdate());
    EXPECT_EQ(listener->events, (std::vector<std::string>{"start", "end 0"}));
    EXPECT_EQ(server.RequestCount(ServedPath(newFile)), 0u);
    EXPECT_FALSE(engine::File::Exists(vela::VerUpdatePathUtility::persistentVersionedResManifestPath()));
    EXPECT_TRUE(log.Contains("The target manifest is refused: it is of resource version \"1.0.4\", the offered version is \"9.9.9\""));
}

TEST_F(VerUpdateOverCurlTest, ObsoleteFilesGoOnlyAfterTheTargetManifestIsInstalled) {
    // Installed: 1.0.5 with a downloaded file that 1.0.6 no longer has.
    TestRes oldFile = vela::test::MakeTestRes("RawFiles/old.txt", "only in 1.0.5");
    InstallBuiltIn("1.0.5");
    // The persistent manifest names oldFile and the 1.0.6 target does not, which makes it the one
    // file to delete.
    vela::test::VerUpdatePlayer::WritePersistentManifest(vela::test::ManifestTextOf("1.0.5", {builtInFile, oldFile}));
    engine::File::WriteAllText(HotPath(oldFile), oldFile.content);
    Answer(false, ServeTarget("1.0.6"));

    // The app is killed in the frame of the first deletion.
    StartVerUpdate();
    // Runs frames until the deletion is logged, the earliest moment at which a wrong order would
    // show.
    ASSERT_TRUE(vela::test::RunRealFramesUntil([&] { return log.Contains("【×××】Delete item... : " + HotPath(oldFile)); }));
    host->StopFrameTask(task);

    // Whatever manifest is in place names only files that are there.
    vela::VersionedResManifestTxt installed;
    installed.ReadFromPath(vela::VerUpdatePathUtility::persistentVersionedResManifestPath());
    // By the first deletion the new manifest must already be in place. Were files deleted first, a
    // kill here would leave 1.0.5 installed and naming a file that is gone.
    EXPECT_EQ(installed.GetSummary()->resVersion(), "1.0.6");
    for (const auto& entry : *installed.GetResList()) {
        if (entry->versionedFileName() == builtInFile.name()) continue; // read from the package
        EXPECT_TRUE(engine::File::Exists(vela::Config::hotUpdateResDir() + "/" + entry->versionedFileName()))
            << entry->filePath();
    }
}

// A start after a run that stopped between installing its manifest and
// deleting the obsolete files (here: the installed 1.0.6 and files that no
// manifest names) removes them, whatever the version check says; the files
// the installed manifest or the offered target names, the manifest, the
// temporary file of a write and directories stay. Without an installed manifest nothing is
// removed: nothing tells an obsolete file from a kept one.
TEST_F(VerUpdateOverCurlTest, FilesNoManifestNamesLeaveTheHotUpdateDirectoryAtEveryStart) {
    // `removed` tells whether the 40 files no manifest names must be gone at the end. In the last
    // row the offer equals the package's version, so no update runs and no persistent manifest
    // appears.
    struct Case {
        const char* name;
        bool manifestInstalled;
        std::optional<std::string> offered; // none: the version check fails
        bool removed;
    } cases[] = {
        {"nothing new offered", true, "1.0.6", true},
        {"an update offered: before its downloads", true, "1.0.7", true},
        {"the version check fails", true, std::nullopt, true},
        {"no installed manifest (the package's version is offered)", false, "1.0.5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        InstallBuiltIn("1.0.5");
        TestRes installedFile = MakeTestRes("RawFiles/installed.txt", "installed with 1.0.6");
        if (c.manifestInstalled)
            vela::test::VerUpdatePlayer::WritePersistentManifest(vela::test::ManifestTextOf("1.0.6", {builtInFile, installedFile}));
        engine::File::WriteAllText(HotPath(installedFile), installedFile.content);
        std::vector<std::string> obsolete;
        for (int i = 0; i < 40; ++i) {
            TestRes old = MakeTestRes("RawFiles/old" + std::to_string(i) + ".bin", vela::test::Pattern(1000, i));
            engine::File::WriteAllText(HotPath(old), old.content);
            obsolete.push_back(HotPath(old));
        }
        std::string inProgress;
        // Makes a temporary file as an interrupted manifest write would leave it. The descriptor
        // is of no further use; the test looks only at whether the file survives.
        int fd = engine::File::CreateTempSibling(vela::VerUpdatePathUtility::persistentVersionedResManifestPath(), ".tmp-", inProgress);
        ASSERT_GE(fd, 0);
        ::close(fd);
        engine::Directory::CreateDirectory(vela::Config::hotUpdateResDir() + "/sub");
        if (c.offered) {
            Answer(false, ServeTarget(*c.offered));
        } else {
            server.Respond("/api/ver/update", TestResponse::Status(500, "down"));
        }
        // Starts at the full count of 40, so the check for 0 below also fails if the download
        // phase is never reported.
        size_t obsoleteAtDownloads = obsolete.size();
        StartVerUpdate();
        // Set after StartVerUpdate, which creates the displayer. It refers to locals of this
        // round, so the run has to end within the round.
        displayer->onPhase = [&](VerUpdatePhase phase) {
            if (phase != VerUpdatePhase::DownloadFileList) return;
            obsoleteAtDownloads = static_cast<size_t>(std::count_if(obsolete.begin(), obsolete.end(), engine::File::Exists));
        };
        ASSERT_TRUE(RunToEnd(std::chrono::seconds(30)));
        // Deletions continue in the background after the run has ended; without this wait, files
        // about to go could still be found.
        ASSERT_TRUE(vela::BackgroundDeletes::WaitUntilIdle(std::chrono::seconds(10)));
        for (const auto& path : obsolete) EXPECT_EQ(engine::File::Exists(path), !c.removed) << path;
        if (c.offered == "1.0.7") {
            EXPECT_EQ(obsoleteAtDownloads, 0u) << "their room is free before the downloads";
            EXPECT_EQ(listener->events, (std::vector<std::string>{"start", "end 1"}));
            EXPECT_EQ(engine::File::ReadAllText(HotPath(newFile)), newFile.content);
        }
        // The 1.0.7 target names builtInFile and newFile, so that update makes installedFile
        // obsolete. In the other rows no update runs and it stays.
        EXPECT_EQ(engine::File::Exists(HotPath(installedFile)), c.offered != "1.0.7") << "named by the installed manifest";
        // (A resource update's start removes the temporary files a killed run left.)
        EXPECT_EQ(engine::File::Exists(inProgress), c.offered != "1.0.7");
        EXPECT_TRUE(engine::Directory::Exists(vela::Config::hotUpdateResDir() + "/sub"));
        // Present if it was there before or if the 1.0.7 update installed one; the cleanup itself
        // neither creates nor removes it.
        EXPECT_EQ(engine::File::Exists(vela::VerUpdatePathUtility::persistentVersionedResManifestPath()), c.manifestInstalled || c.offered == "1.0.7");
    }
}

// The cache an earlier process did not get to delete goes at the next start:
// a directory a Clear moved aside, whatever the version check says, and the
// whole cache when the offered resources are the installed ones (a run that
// stopped after installing its manifest). A cache that a later run may resume
// from stays.
TEST_F(VerUpdateOverCurlTest, CacheLeftoversGoAtTheNextStart) {
    struct Case {
        const char* name;
        std::optional<std::string> offered; // none: the version check fails
        bool cacheRemoved;
    } cases[] = {
        {"the offered version is installed", "1.0.6", true},
        {"the version check fails", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        InstallBuiltIn("1.0.5");
        vela::test::VerUpdatePlayer::WritePersistentManifest(vela::test::ManifestTextOf("1.0.6", {builtInFile}));
        const std::string cache = vela::Config::tempCacheResDir();
        // An empty download list and one finished file stand for a download that was cut short.
        engine::File::WriteAllText(cache + "/DownloadList.txt", "");
        engine::File::WriteAllText(CachePath(newFile), newFile.content);
        const std::string aside = cache + ".cleared-1-1";
        engine::Directory::CreateDirectory(aside);
        for (int i = 0; i < 20; ++i) engine::File::WriteAllText(aside + "/f" + std::to_string(i), "x");
        if (c.offered) {
            // The offer matches the persistent 1.0.6, which counts as current although the package
            // holds 1.0.5, so nothing is left to resume.
            Answer(false, ServeTarget(*c.offered));
        } else {
            server.Respond("/api/ver/update", TestResponse::Status(500, "down"));
        }
        ASSERT_TRUE(RunVerUpdate());
        ASSERT_TRUE(vela::BackgroundDeletes::WaitUntilIdle(std::chrono::seconds(10)));
        EXPECT_FALSE(engine::Directory::Exists(aside));
        // With the version check down the run can't tell whether the cache is still needed, so it
        // is kept.
        EXPECT_EQ(engine::Directory::Exists(cache), !c.cacheRemoved);
        // The cleanup happens outside a resource update, so the listener hears neither a start nor
        // an end.
        EXPECT_TRUE(listener->events.empty()) << "no resource update ran";
    }
}

TEST_F(VerUpdateOverCurlTest, AManifestNameThatIsNoPlainFileNameIsNeverRequested) {
    InstallBuiltIn("1.0.5");
    // The explicit length 11 keeps the embedded null: 5 characters, the null, then 5 more. Built
    // from the bare literal, the string would end at "m.txt", which is a plain file name.
    const std::string names[] = {"../../escaped.txt", "sub/m.txt", std::string("m.txt\0.html", 11), "m.txt\r\nX: y", ".."};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // The server is kept across the rounds, so each round counts just the requests it adds.
        const size_t before = server.requests().size();
        // The checksum can be arbitrary, as the name is refused before there is a manifest to
        // check it against.
        Answer(false, {{"hot_version", "1.0.6"}, {"md5_ver", name}, {"md5_pro", "1"}});
        ASSERT_TRUE(RunVerUpdate());
        // The update does start and then fails: the name is examined once the resource update is
        // under way, not when the offer is read.
        EXPECT_EQ(listener->events, (std::vector<std::string>{"start", "end 0"}));
        EXPECT_EQ(server.requests().size() - before, 1u) << "only the version check";
        EXPECT_TRUE(log.Contains(engine::LogType::Error, "is not a plain file name"));
    }
}

} // namespace
