// The whole resource update against `curl --parallel --parallel-max 10` + `cp`
// on the same files from the same nginx on loopback, in the same run:
//   (A) 2,000 files of 16-64 KiB      (B) 20 files of 20 MiB
// A ResUpdater run (download into the cache, copy into the hot-update folder)
// goes through the engine's frame loop unpaced and at 60 frames per second.
// Each run happens in a fresh child process, so its CPU time and peak memory
// (resident high-water mark) are its own. Prints wall time, the ratio to
// curl + cp, CPU time, peak memory, and the frames each phase took against its
// floor (needed files / 10 downloads in flight, / 20 copies in flight).
//
//   bench_resupdate [--scenario A|B|all] [--rounds N] [--fps N] [--keep]
#include "engine/core/Application.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/File.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/net/Network.h"
#include "framework/assets/IntegrityUtility.h"
#include "framework/core/AppConfig.h"
#include "framework/verupdate/ResUpdater.h"
#include "cli/CommandLine.h"
#include "tests/support/DataPattern.h"
#include "tests/support/NginxServer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// main makes a temporary folder, writes an AppConfig record per scenario and calls RunScenario for
// the chosen ones. RunScenario creates the files once and serves them with nginx, then runs curl +
// cp, the unpaced update and the paced update in turn, and prints the fastest run of each. Both
// sides work from the same FileSet, and every run starts with ResetDirs, so none finds the output
// of an earlier one. An update runs in a forked child that sends its Measure back through a pipe.
// A failed run throws, which ends the remaining scenarios and makes the exit code 1.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct Options {
    std::string scenario = "all";
    // main accepts only 1 to 1000 here. At least one round is needed because Best dereferences the
    // smallest element of the list.
    int rounds = 2;
    // Used for the paced run only; the unpaced one passes 0 itself. The report divides by this
    // value, so it must not be zero.
    int fps = 60;
    bool keep = false;
};

struct Scenario {
    const char* name;
    int files;
    size_t minSize;
    // Both bounds are inclusive. Equal bounds give every file the same size.
    size_t maxSize;
};

const Scenario kScenarios[] = {
    {"A", 2000, 16 * 1024, 64 * 1024},
    {"B", 20, 20u << 20, 20u << 20},
};

// What one run cost.
struct Measure {
    double wall = 0;      // seconds
    double cpu = 0;       // user + system seconds
    double peakMiB = 0;   // resident high-water mark
    // Frame counts are filled by update runs only; curl + cp leaves them at 0 and its row omits
    // those columns.
    int64_t downloadFrames = 0;
    int64_t copyFrames = 0;
    // Stays false until a run has succeeded. RunUpdate passes the whole struct through a pipe as
    // raw bytes, so its members must remain plain values, without strings or pointers.
    bool ok = false;
};

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// ---- the files ---------------------------------------------------------

struct FileSet {
    std::shared_ptr<vela::VersionedResManifestTxt::ResList> target = std::make_shared<vela::VersionedResManifestTxt::ResList>();
    uint64_t totalBytes = 0;
};

// Writes each file under its versioned name, the name curl asks for in its URL, and lists the same
// entry as the update's target. Sizes and checksums in the list are taken from the bytes written,
// so the two agree.
FileSet MakeFiles(const std::string& channelDir, const Scenario& s) {
    FileSet set;
    fs::create_directories(channelDir);
    vela::test::DataPattern pattern(static_cast<uint32_t>(s.files));
    for (int i = 0; i < s.files; ++i) {
        // The + 1 makes maxSize reachable. For A the modulus is 65536 - 16384 + 1 = 49153, giving
        // 16384 to 65536 bytes; for B it is 1, so the remainder is 0 and each file has exactly 20
        // MiB.
        const size_t size = s.minSize + pattern.Next() % (s.maxSize - s.minSize + 1);
        const std::vector<uint8_t> bytes = pattern.NextBytes(size);
        auto entry = std::make_shared<vela::VersionedRes>("RawFiles/bench/f" + std::to_string(i) + ".bytes",
                                                          static_cast<int32_t>(size), vela::IntegrityUtility::CalcMD5(bytes),
                                                          vela::IntegrityUtility::CalcCrc32(bytes));
        engine::File::WriteAllBytes(channelDir + "/" + entry->versionedFileName(), bytes);
        set.target->push_back(entry);
        set.totalBytes += size;
    }
    return set;
}

// ---- one ResUpdater run, in a child process ----------------------------

class PhaseFrames : public vela::IVerUpdateStateDisplayer {
public:
    // Frame numbers at which the two phases were reported, -1 until then. The start of copying
    // also serves as the end of downloading.
    int64_t downloadStart = -1, copyStart = -1;
    void RefreshVerUpdatePhase(vela::VerUpdatePhase phase) override {
        if (phase == vela::VerUpdatePhase::DownloadFileList) downloadStart = engine::Time::frameCount();
        if (phase == vela::VerUpdatePhase::CopyFileList) copyStart = engine::Time::frameCount();
    }
    void RefreshCurAppVersion(const std::string&) override {}
    void RefreshCurResVersion(const std::string&) override {}
    void RefreshTargetResVersion(const std::string&) override {}
    void RefreshResUpdateDownloadFilesProgress(int32_t, int32_t, int32_t, int32_t) override {}
    void RefreshResUpdateCopyFilesProgress(int32_t, int32_t, int32_t, int32_t) override {}
};

// The shared pointers are taken by value so that the coroutine's own frame keeps both objects
// alive across the co_await. The end frame is stored before quitting, since the caller reads it
// once the engine loop has returned.
engine::FrameTask RunAndQuit(std::shared_ptr<vela::ResUpdater> updater, std::shared_ptr<int64_t> endFrame) {
    co_await updater->DoStart();
    *endFrame = engine::Time::frameCount();
    engine::Application::Quit();
}

// The kernel gives VmHWM in KiB, so a line with 51200 kB yields 50. The offset 6 skips the label,
// and atof skips the blanks after it. Without such a line the result is 0.
double PeakMiB() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// Changes process-wide engine settings, the log sink and the shared AppConfig, which is one more
// reason to call it only in a child. Paths are set before AppConfig is first asked for, because
// its record lies in the package folder.
Measure UpdateInThisProcess(const std::string& dir, const std::string& resUpdateURL, const FileSet& files, int fps) {
    // The update's log lines are made as in the app, but not printed.
    engine::Debug::SetSink([](engine::LogType, const std::string&) {});
    engine::Application::SetPersistentDataPath(dir + "/data");
    engine::Application::SetTemporaryCachePath(dir + "/cache");
    engine::Application::SetStreamingAssetsPath(dir + "/package");
    engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    engine::Engine::Instance().UseRealClock();
    engine::Network::SetTransportKind(engine::WebTransportKind::Curl);
    auto config = vela::AppConfig::Instance();
    config->resUpdateURL = resUpdateURL;
    config->channel = "GP";

    auto host = engine::GameObject::Create("BenchHost")->AddComponent<engine::Behaviour>();
    auto frames = std::make_shared<PhaseFrames>();
    auto updater = std::make_shared<vela::ResUpdater>();
    updater->Init(nullptr, files.target, nullptr, frames);
    auto endFrame = std::make_shared<int64_t>(-1);
    engine::Application::SetTargetFrameRate(fps);

    // CPU time counts from the start of the process, so the set-up above is removed by subtracting
    // this snapshot.
    rusage before {};
    ::getrusage(RUSAGE_SELF, &before);
    const auto start = Clock::now();
    host->StartFrameTask(RunAndQuit(updater, endFrame));
    engine::Engine::Instance().Run({});
    Measure m;
    m.wall = std::chrono::duration<double>(Clock::now() - start).count();
    rusage after {};
    ::getrusage(RUSAGE_SELF, &after);
    // User and system time are subtracted separately and added. RUSAGE_SELF covers all threads of
    // the process, so work done off the frame loop is counted too.
    m.cpu = Seconds(after.ru_utime) - Seconds(before.ru_utime) + Seconds(after.ru_stime) - Seconds(before.ru_stime);
    m.peakMiB = PeakMiB();
    m.downloadFrames = frames->copyStart - frames->downloadStart;
    m.copyFrames = *endFrame - frames->copyStart;
    m.ok = updater->IsFinalSuccess();
    return m;
}

// Empties the update's data and cache folders and curl's two folders, leaving www, package and
// nginx alone. remove_all accepts a missing path, so the first run needs no special case.
void ResetDirs(const std::string& dir) {
    for (const char* sub : {"/data", "/cache", "/curl-cache", "/curl-dest"}) {
        fs::remove_all(dir + sub);
        fs::create_directories(dir + sub);
    }
}

Measure RunUpdate(const std::string& dir, const std::string& resUpdateURL, const FileSet& files, int fps) {
    ResetDirs(dir);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
    // The child gets a copy of the parent's memory, including the file list, so nothing an update
    // changes there reaches the next round.
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    // The child leaves through _exit, which runs no destructors and flushes no stdio buffers. The
    // nginx object and report text copied from the parent are therefore neither torn down nor
    // printed a second time.
    if (pid == 0) {
        ::close(pipeFds[0]);
        // Starts with ok false. After an exception this record is still sent, and the parent turns
        // it into its own error.
        Measure m;
        try {
            m = UpdateInThisProcess(dir, resUpdateURL, files, fps);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_resupdate: the update failed: %s\n", e.what());
        }
        (void)!::write(pipeFds[1], &m, sizeof m);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    Measure m;
    // The parent has closed its write end first; otherwise a child that died without writing would
    // leave this read waiting forever instead of returning 0. The record is far below the pipe's
    // atomic write size, so it arrives in one piece.
    ssize_t got = ::read(pipeFds[0], &m, sizeof m);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (got != static_cast<ssize_t>(sizeof m) || !m.ok) throw std::runtime_error("a ResUpdater run did not succeed");
    return m;
}

// ---- curl --parallel + cp ----------------------------------------------

// Runs a program to its end; adds its wall, CPU and peak memory to `m`.
void RunProgram(const std::vector<std::string>& args, Measure& m) {
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which outlive the spawn. The list must end with a
    // null pointer.
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = Clock::now();
    // The programs' own output (curl's progress meter) is not part of the report.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Order matters: stdout is sent to /dev/null first, then stderr is made a copy of it. The
    // other way round, stderr would go to the parent's stdout.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so the message is made from rc and not from
    // errno.
    if (rc != 0) throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(rc));
    int status = 0;
    // wait4 reports the usage of this one child, which keeps curl, cp and earlier update runs
    // apart.
    rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    m.wall += std::chrono::duration<double>(Clock::now() - start).count();
    m.cpu += Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    // Wall and CPU time add up over the programs, but they run one after the other, so the peak is
    // the larger one. Linux gives ru_maxrss in KiB.
    m.peakMiB = std::max(m.peakMiB, static_cast<double>(usage.ru_maxrss) / 1024.0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
}

Measure RunCurlAndCp(const std::string& dir, const vela::test::NginxServer& nginx, const FileSet& files) {
    ResetDirs(dir);
    const std::string config = dir + "/curl.cfg";
    std::string text;
    // Each url line is paired with the output line after it. A config file keeps thousands of such
    // pairs off the command line.
    for (const auto& e : *files.target)
        text += "url = \"" + nginx.Url("/GP/" + e->versionedFileName()) + "\"\noutput = \"" + dir + "/curl-cache/" +
                e->versionedFileName() + "\"\n";
    engine::File::WriteAllText(config, text);
    Measure m;
    // With --fail an HTTP error becomes a non-zero exit code, which RunProgram throws on; without
    // it the error page would be saved as if it were the file.
    RunProgram({"curl", "--silent", "--fail", "--parallel", "--parallel-max", "10", "--config", config}, m);
    // The trailing /. copies the contents of curl-cache. Without it, cp would create a curl-cache
    // folder inside the existing curl-dest.
    RunProgram({"cp", "-r", dir + "/curl-cache/.", dir + "/curl-dest/"}, m);
    m.ok = true;
    return m;
}

// ---- the report --------------------------------------------------------

Measure Best(const std::vector<Measure>& runs) {
    // Picks a whole run by wall time, so the CPU, memory and frame figures in a row belong to that
    // same run. The list must not be empty.
    return *std::min_element(runs.begin(), runs.end(), [](const Measure& a, const Measure& b) { return a.wall < b.wall; });
}

void RunScenario(const Scenario& s, const Options& o, const std::string& dir) {
    const std::string scenarioDir = dir + "/" + s.name;
    const FileSet files = MakeFiles(scenarioDir + "/www/GP", s);
    vela::test::NginxServer nginx(scenarioDir + "/nginx", scenarioDir + "/www");
    RunCurlAndCp(scenarioDir, nginx, files); // warms the page cache and nginx

    std::vector<Measure> curl, unpaced, paced;
    // The three kinds alternate within a round, so a slow spell of the machine is less likely to
    // fall on just one of them.
    for (int r = 0; r < o.rounds; ++r) {
        curl.push_back(RunCurlAndCp(scenarioDir, nginx, files));
        unpaced.push_back(RunUpdate(scenarioDir, nginx.Url(""), files, 0));
        paced.push_back(RunUpdate(scenarioDir, nginx.Url(""), files, o.fps));
    }
    const Measure base = Best(curl);
    // Division rounded up. With 10 downloads in flight, 2,000 files need 200 frames and 20 files
    // need 2; with 20 copies in flight the floors are 100 and 1.
    const int64_t downloadFloor = (s.files + vela::ResUpdater::kDownloadParallelLimit - 1) / vela::ResUpdater::kDownloadParallelLimit;
    const int64_t copyFloor = (s.files + vela::ResUpdater::kCopyParallelLimit - 1) / vela::ResUpdater::kCopyParallelLimit;
    std::printf("resupdate %s: %d files of %zu-%zu KiB (%.1f MiB) from nginx on 127.0.0.1:%d, best of %d\n", s.name, s.files,
                s.minSize / 1024, s.maxSize / 1024, static_cast<double>(files.totalBytes) / (1 << 20), nginx.port(), o.rounds);
    std::printf("  %-30s %9s %7s %9s %10s %22s %22s\n", "", "wall", "ratio", "cpu", "peak RSS", "download frames/floor",
                "copy frames/floor");
    // Every ratio is taken against the best curl + cp run, so that row itself shows 1.00.
    auto row = [&](const std::string& name, const Measure& m, bool frames) {
        std::printf("  %-30s %7.3f s %7.2f %7.3f s %6.1f MiB", name.c_str(), m.wall, m.wall / base.wall, m.cpu, m.peakMiB);
        if (frames)
            std::printf(" %12lld / %-8lld %12lld / %-8lld", static_cast<long long>(m.downloadFrames),
                        static_cast<long long>(downloadFloor), static_cast<long long>(m.copyFrames),
                        static_cast<long long>(copyFloor));
        std::printf("\n");
    };
    row("curl --parallel 10 + cp", base, false);
    row("ResUpdater, unpaced frames", Best(unpaced), true);
    row("ResUpdater, " + std::to_string(o.fps) + " fps", Best(paced), true);
    std::printf("  ratio: wall time of the update over curl + cp (1.00 = as fast); peak RSS of the update includes the\n"
                "  whole process, of curl + cp the larger of the two. Every transfer takes at least one frame, so at\n"
                "  %d fps the floors alone take %.2f s (downloads) and %.2f s (copies)\n",
                o.fps, static_cast<double>(downloadFloor) / o.fps, static_cast<double>(copyFloor) / o.fps);
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    CLI::App app("The whole resource update against curl --parallel + cp on the same files from nginx on loopback.",
                 "bench_resupdate");
    vela::cli::Prepare(app);
    app.add_option("--scenario", o.scenario, "A (2,000 small files), B (20 large ones) or all")
        ->check(CLI::IsMember({"A", "B", "all"}));
    app.add_option("--rounds", o.rounds, "rounds; the best is shown")->check(vela::cli::Number(1, 1000));
    app.add_option("--fps", o.fps, "frame rate of the paced run")->check(vela::cli::Number(1, 1000));
    app.add_flag("--keep", o.keep, "keep the working folder");
    // A returned value ends the program with that exit code, before any folder has been created.
    if (auto exit = vela::cli::Parse(app, argc, argv)) return *exit;
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/vela-bench-resupdate-XXXXXX";
    if (!::mkdtemp(pattern)) {
        std::perror("bench_resupdate: mkdtemp");
        return 1;
    }
    const std::string dir = pattern;
    // nginx workers may run as another user when started by root.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
    int rc = 0;
    // Unwinding out of RunScenario destroys its nginx object before the folder is removed below.
    try {
        // The children read the configuration record from this package.
        nlohmann::ordered_json data = {
            {"channel", "GP"}, {"channelName", "GooglePlay"}, {"packageName", "com.vela.bench"},
            {"appDownloadURL", "https://example.invalid/app"}, {"appVersion", "1.0.0"}, {"appVerCode", 1},
            {"useHotCodeRuntime", false}, {"allowAppUpdate", false}, {"resUseMode", 2}, {"builtInResType", 2},
            {"fetchUpdateURL", "http://127.0.0.1:1"}, {"resUpdateURL", "http://127.0.0.1:1"}};
        // The path matches the package folder each child sets as its streaming assets path. The
        // children then override channel and resUpdateURL, because the address of nginx is known
        // only once RunScenario has started it.
        for (const auto& s : kScenarios) {
            const std::string package = dir + "/" + s.name + "/package/Resources";
            fs::create_directories(package);
            engine::File::WriteAllText(package + "/AppConfig.asset",
                                       nlohmann::ordered_json{{"type", "AppConfig"}, {"data", data}}.dump());
        }
        for (const auto& s : kScenarios)
            if (o.scenario == "all" || o.scenario == s.name) RunScenario(s, o, dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_resupdate: %s\n", e.what());
        rc = 1;
    }
    if (!o.keep) {
        // Reached after success and failure alike. With an error_code, a removal that fails
        // neither throws nor changes the exit code.
        std::error_code ec;
        fs::remove_all(dir, ec);
    } else {
        std::printf("  files kept in %s\n", dir.c_str());
    }
    return rc;
}
