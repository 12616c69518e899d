// The web transport against curl: 2,000 GETs of 16-64 KiB files with 10 in
// flight, from nginx on loopback (started here from bench/nginx/transport.conf
// with its own prefix), through frame tasks on the engine's frame loop unpaced
// and at 60 frames per second, and through `curl --parallel --parallel-max 10`
// on the same files in the same run. Prints files per second, the ratio to
// curl, and the main-thread time per frame spent in the transport.
//
//   bench_transport [--files N] [--parallel N] [--rounds N] [--fps N] [--keep]
#include "engine/core/Application.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/File.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/net/Network.h"
#include "engine/net/WebRequest.h"
#include "cli/CommandLine.h"
#include "tests/support/DataPattern.h"
#include "tests/support/NginxServer.h"
#include "tests/support/Programs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Nginx = vela::test::NginxServer;

// Only the first four numbers and keep can be set from the command line; minSize and maxSize hold
// their defaults. maxSize must not be below minSize, because MakeFiles takes a remainder by their
// difference plus one.
struct Options {
    int files = 2000;
    int parallel = 10;
    int rounds = 2;
    int fps = 60;
    size_t minSize = 16 * 1024;
    size_t maxSize = 64 * 1024;
    bool keep = false;
};

// Empty: go on; otherwise the exit code (after --help, or a wrong command line).
std::optional<int> ParseOptions(int argc, char** argv, Options& o) {
    CLI::App app("The web transport against curl --parallel: GETs of small files from nginx on loopback.", "bench_transport");
    vela::cli::Prepare(app);
    // At least one file is needed: the quit that ends an engine run comes from a Fetcher finishing
    // the last file, so with none the run would have nothing to end it.
    app.add_option("--files", o.files, "files to fetch")->check(vela::cli::Number(1, 1000000));
    app.add_option("--parallel", o.parallel, "transfers in flight")->check(vela::cli::Number(1, 1000));
    // The lower bound of 1 also guarantees that main has filled both of its optional results
    // before it dereferences them.
    app.add_option("--rounds", o.rounds, "rounds; the best is shown")->check(vela::cli::Number(1, 1000));
    // 0 is kept out because RunEngine takes it to mean unpaced frames.
    app.add_option("--fps", o.fps, "frame rate of the paced run")->check(vela::cli::Number(1, 1000));
    app.add_flag("--keep", o.keep, "keep the working folder");
    return vela::cli::Parse(app, argc, argv);
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// ---- the files and nginx ------------------------------------------------

struct FileSet {
    // names[i] and sizes[i] describe the same file; Fetcher checks each download against the size
    // at the same index.
    std::vector<std::string> names;
    std::vector<size_t> sizes;
    uint64_t totalBytes = 0;
};

FileSet MakeFiles(const std::string& root, const Options& o) {
    FileSet set;
    std::filesystem::create_directories(root);
    vela::test::DataPattern pattern(1);
    for (int i = 0; i < o.files; ++i) {
        // Both ends are included: with the defaults the remainder is taken by 49153, so sizes run
        // from 16384 to 65536 bytes.
        const size_t size = o.minSize + pattern.Next() % (o.maxSize - o.minSize + 1);
        const std::vector<uint8_t> bytes = pattern.NextBytes(size);
        char name[32];
        std::snprintf(name, sizeof name, "f%05d.bin", i);
        engine::File::WriteAllBytes(root + "/" + name, bytes);
        set.names.push_back(name);
        set.sizes.push_back(size);
        set.totalBytes += size;
    }
    return set;
}

// ---- the two clients ----------------------------------------------------

double RunCurl(const Nginx& nginx, const FileSet& files, const Options& o, const std::string& dir) {
    const std::string config = dir + "/curl.cfg";
    std::string text;
    // curl pairs each output with the url before it, so every file needs its own output line.
    // /dev/null keeps disk writes out of curl's time.
    for (auto& name : files.names) text += "url = \"" + nginx.Url("/" + name) + "\"\noutput = \"/dev/null\"\n";
    engine::File::WriteAllText(config, text);
    const std::string curl = vela::test::FindProgram("curl");
    // The config is written and curl located before the clock starts, but process start-up and
    // reading the config count towards curl's time.
    const auto start = Clock::now();
    // Its output goes to a file: curl draws a progress meter in parallel mode even when silent.
    pid_t pid = vela::test::SpawnProgram({curl, "--parallel", "--parallel-max", std::to_string(o.parallel), "--silent", "--show-error",
                       "--fail", "--config", config},
                      dir + "/curl.log");
    int rc = vela::test::WaitForExit(pid);
    const double seconds = Seconds(Clock::now() - start);
    // --fail turns HTTP error statuses into failed transfers, so a missing file ends the benchmark
    // here instead of passing as a fast download.
    if (rc != 0) throw std::runtime_error("curl failed with exit code " + std::to_string(rc) + ":\n" + engine::File::ReadAllText(dir + "/curl.log"));
    return seconds;
}

struct EngineRun {
    double seconds = 0;
    int64_t frames = 0;
    std::vector<double> transportPerFrame; // seconds of main-thread time per frame
};

// One instance is shared by all the Fetcher tasks of a run. They hold it by reference, so it must
// outlive them, and they change it without locks because they take turns on the frame loop.
struct Work {
    const Nginx* nginx = nullptr;
    const FileSet* files = nullptr;
    int next = 0;
    int finished = 0;
    int failures = 0;
    uint64_t bytes = 0;
    std::string firstError;
};

// Each task fetches one file after another until none is left to claim, so the number of tasks is
// the number of transfers in flight. Tasks beyond the number of files end at once.
engine::FrameTask Fetcher(Work& w) {
    while (w.next < static_cast<int>(w.files->names.size())) {
        // The index is claimed before the co_await; claiming it afterwards would let other tasks
        // fetch the same file meanwhile.
        const int i = w.next++;
        auto request = engine::WebRequest::Get(w.nginx->Url("/" + w.files->names[i]));
        request.SetTimeout(60);
        co_await request.Send();
        // A successful request with the wrong length counts as a failure too. The contents are not
        // compared.
        if (request.result() != engine::WebRequestResult::Success || request.data().size() != w.files->sizes[i]) {
            if (w.failures++ == 0) w.firstError = w.files->names[i] + ": " + request.error();
        }
        w.bytes += request.data().size();
        // Failed downloads count as finished, otherwise one failure would keep the engine running.
        // The test is on finished, not next: when the last file is claimed, other tasks may still
        // be waiting for theirs.
        if (++w.finished == static_cast<int>(w.files->names.size())) engine::Application::Quit();
    }
}

EngineRun RunEngine(const Nginx& nginx, const FileSet& files, const Options& o, int fps) {
    auto& engine = engine::Engine::Instance();
    engine.Reset();
    engine::Application::ClearQuit();
    engine::Application::SetTargetFrameRate(fps);
    EngineRun run;
    // Room for 65536 frames, so that up to there the hook's push_back does not reallocate during
    // the measured run.
    run.transportPerFrame.reserve(1 << 16);
    // The frame hook refers to this local and to run, so it must not fire after this function
    // returns.
    double lastTransport = 0;
    // Sampled at the end of every frame: the transport's time in this frame
    // (its poll, and the starts made by the tasks that resumed).
    engine.AddFrameHook(engine::FramePhase::Layout, [&] {
        const auto& s = engine::Network::stats();
        const double total = s.pollSeconds + s.startSeconds;
        // The stats are running totals, so a frame's share is the difference: a total going from
        // 3.0 ms to 3.2 ms records 0.2 ms.
        run.transportPerFrame.push_back(total - lastTransport);
        lastTransport = total;
    });
    Work work;
    work.nginx = &nginx;
    work.files = &files;
    auto host = engine::GameObject::Create("Fetchers")->AddComponent<engine::Behaviour>();
    // Must come before the tasks start, or the cost of their first requests would be wiped from
    // the totals.
    engine::Network::ResetStats();
    const int64_t frame0 = engine::Time::frameCount();
    const auto start = Clock::now();
    for (int i = 0; i < o.parallel; ++i) host->StartFrameTask(Fetcher(work));
    lastTransport = engine::Network::stats().startSeconds; // the first starts came before any frame
    engine.Run({});
    run.seconds = Seconds(Clock::now() - start);
    run.frames = engine::Time::frameCount() - frame0;
    // Clean up before the checks below, so that a throw does not leave the quit request or this
    // run's state behind.
    engine::Application::ClearQuit();
    engine.Reset();
    if (work.failures > 0)
        throw std::runtime_error(std::to_string(work.failures) + " downloads failed; first: " + work.firstError);
    if (work.bytes != files.totalBytes) throw std::runtime_error("the downloads do not add up to the files' size");
    return run;
}

struct FrameCost {
    double mean = 0, p99 = 0, max = 0;
};

// Taken by value because the percentile needs a sorted copy. An empty list gives zeros, avoiding a
// division by zero and back() on an empty vector.
FrameCost Cost(std::vector<double> perFrame) {
    FrameCost c;
    if (perFrame.empty()) return c;
    double sum = 0;
    for (double v : perFrame) sum += v;
    c.mean = sum / static_cast<double>(perFrame.size());
    std::sort(perFrame.begin(), perFrame.end());
    // With 200 frames the index is 198, the second largest value; with 50 it is 49, the same as
    // the maximum.
    c.p99 = perFrame[std::min(perFrame.size() - 1, perFrame.size() * 99 / 100)];
    c.max = perFrame.back();
    return c;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (auto exit = ParseOptions(argc, argv, o)) return *exit;
    // A writable array, since mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/vela-bench-transport-XXXXXX";
    if (!::mkdtemp(pattern)) {
        std::perror("bench_transport: mkdtemp");
        return 1;
    }
    const std::string dir = pattern;
    // nginx workers may run as another user when started by root.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                          std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                          std::filesystem::perms::others_exec);
    int rc = 0;
    try {
        const FileSet files = MakeFiles(dir + "/www", o);
        // Declared inside the try block so that it is destroyed before the folder it uses is
        // removed, also when something throws.
        Nginx nginx(dir, dir + "/www", std::string(VELA_SOURCE_DIR) + "/bench/nginx/transport.conf");
        RunCurl(nginx, files, o, dir); // warms the page cache and nginx

        double curlBest = 1e30;
        std::optional<EngineRun> unpaced, paced;
        // The clients alternate within each round, so a slow spell of the machine is less likely
        // to hit just one of them.
        for (int r = 0; r < o.rounds; ++r) {
            curlBest = std::min(curlBest, RunCurl(nginx, files, o, dir));
            EngineRun u = RunEngine(nginx, files, o, 0);
            if (!unpaced || u.seconds < unpaced->seconds) unpaced = std::move(u);
            EngineRun p = RunEngine(nginx, files, o, o.fps);
            if (!paced || p.seconds < paced->seconds) paced = std::move(p);
        }

        const double n = o.files;
        const double curlRate = n / curlBest;
        std::printf("transport: %d GETs of %zu-%zu KiB files (%.1f MiB) from nginx on 127.0.0.1:%d, %d in flight, best of %d\n",
                    o.files, o.minSize / 1024, o.maxSize / 1024, static_cast<double>(files.totalBytes) / (1024.0 * 1024.0),
                    nginx.port(), o.parallel, o.rounds);
        std::printf("  %-34s %8.3f s %9.0f files/s\n", "curl --parallel", curlBest, curlRate);
        auto report = [&](const char* name, const EngineRun& run) {
            // For 2000 files, 0.5 s for curl is 4000 files/s and 1.0 s for the engine is 2000, a
            // ratio of 0.50; above 1 the engine is faster.
            const double rate = n / run.seconds;
            const FrameCost c = Cost(run.transportPerFrame);
            std::printf("  %-34s %8.3f s %9.0f files/s  ratio %.2f  %7lld frames  transport per frame: mean %.1f us, p99 %.1f us, max %.1f us\n",
                        name, run.seconds, rate, rate / curlRate, static_cast<long long>(run.frames), c.mean * 1e6,
                        c.p99 * 1e6, c.max * 1e6);
        };
        report("engine transport, unpaced frames", *unpaced);
        const std::string pacedName = "engine transport, " + std::to_string(o.fps) + " fps";
        report(pacedName.c_str(), *paced);
        // A mean of 100 us at 60 fps is 0.0001 * 60 * 100 = 0.6%. Ten in flight at 60 fps cap the
        // rate at 600 files/s, so 2000 files need over 3 s however fast the transport is.
        std::printf("  at %d fps the transport takes %.1f%% of a frame's time on the main thread; a request takes at least\n"
                    "  one frame, so %d in flight cap the rate at %d files/s\n",
                    o.fps, Cost(paced->transportPerFrame).mean * o.fps * 100.0, o.parallel, o.fps * o.parallel);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_transport: %s\n", e.what());
        rc = 1;
    }
    if (!o.keep) {
        std::error_code ec;
        // The error_code overload reports failure without throwing; this is outside the try block,
        // and a leftover folder should not change the exit code.
        std::filesystem::remove_all(dir, ec);
    } else {
        std::printf("  files kept in %s\n", dir.c_str());
    }
    return rc;
}
