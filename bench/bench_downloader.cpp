// FileDownloader against curl on the same files from the same nginx on
// loopback, in one run:
//   - 2,000 files of 16-64 KiB with 10 in flight (files per second, ratio);
//   - 20 files of 20 MiB with 10 in flight (MiB per second, ratio), whose
//     peak memory must stay under 64 MiB: a download streams into its file.
// Both sides write every file to disk; the downloaders also check each file's
// CRC-32 and move it into place. Each side runs as its own process, so that
// its peak resident memory is its own: ours is this program started again
// with --child, driving the engine's frame loop unpaced and at 60 fps.
//
//   bench_downloader [--files N] [--large-files N] [--large-mib N] [--parallel N] [--rounds N] [--keep]
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/File.h"
#include "engine/core/Time.h"
#include "framework/verupdate/FileDownloader.h"
#include "cli/CommandLine.h"
#include "tests/support/DataPattern.h"
#include "tests/support/NginxServer.h"
#include "tests/support/Programs.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

using vela::test::MeasuredExit;
using Nginx = vela::test::NginxServer;
using Clock = std::chrono::steady_clock;

// In KiB, the unit of Run::peakRssKiB, so main can compare the two directly. A peak of exactly
// 65536 KiB already counts as over.
constexpr long kLargePeakLimitKiB = 64 * 1024;

// With these defaults the large set is 20 x 20 MiB = 400 MiB. A downloader that held whole files
// in memory would have 10 x 20 = 200 MiB in flight, well past the 64 MiB limit.
struct Options {
    int files = 2000;
    int largeFiles = 20;
    int largeMiB = 20;
    int parallel = 10;
    // Each round starts six processes: curl, ours unpaced and ours at 60 fps, for both file sets.
    int rounds = 2;
    bool keep = false;
};

// Empty: go on; otherwise the exit code (after --help, or a wrong command line).
std::optional<int> ParseOptions(int argc, char** argv, Options& o) {
    CLI::App app("FileDownloader against curl --parallel on the same files from nginx on loopback.", "bench_downloader");
    vela::cli::Prepare(app);
    // CLI11 writes a given value straight into `o`, so an option left out keeps the default from
    // Options. The lower bound of 1 matters for --rounds: main dereferences the best run of each
    // side, which exists only after a round.
    app.add_option("--files", o.files, "small files")->check(vela::cli::Number(1, 1000000));
    app.add_option("--large-files", o.largeFiles, "large files")->check(vela::cli::Number(1, 10000));
    app.add_option("--large-mib", o.largeMiB, "MiB of each large file")->check(vela::cli::Number(1, 4096));
    app.add_option("--parallel", o.parallel, "transfers in flight")->check(vela::cli::Number(1, 1000));
    app.add_option("--rounds", o.rounds, "rounds; the best is shown")->check(vela::cli::Number(1, 1000));
    app.add_flag("--keep", o.keep, "keep the working folder");
    return vela::cli::Parse(app, argc, argv);
}

// ---- the files ----------------------------------------------------------

struct FileSet {
    std::string dir;   // under the server root
    std::string list;  // "name crc32" per line, for the child
    size_t count = 0;
    uint64_t totalBytes = 0;
};

// Writes `count` files and a list of their checksums. Both sides read their file names from that
// list, and CheckFiles later compares an output folder with `count` and `totalBytes`. Needs
// maxSize >= minSize.
FileSet MakeFiles(const std::string& root, const std::string& dir, int count, size_t minSize, size_t maxSize,
                  uint32_t seed) {
    FileSet set;
    set.dir = dir;
    set.count = static_cast<size_t>(count);
    std::filesystem::create_directories(root + "/" + dir);
    vela::test::DataPattern pattern(seed);
    std::string list;
    for (int i = 0; i < count; ++i) {
        // Both ends are included: 16384 to 65536 gives a modulus of 49153, so the remainder runs
        // from 0 to 49152. With equal bounds the modulus is 1, the remainder 0, and every file has
        // exactly minSize bytes.
        const size_t size = minSize + pattern.Next() % (maxSize - minSize + 1);
        const std::vector<uint8_t> bytes = pattern.NextBytes(size);
        char name[32];
        // Five digits are a minimum: file 42 is f00042.bin, and from 100000 on the name grows by a
        // digit, which still fits the buffer.
        std::snprintf(name, sizeof name, "f%05d.bin", i);
        engine::File::WriteAllBytes(root + "/" + dir + "/" + name, bytes);
        const uLong crc = ::crc32(::crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size()));
        // The checksum is written in decimal because RunChild reads it back with >> into an
        // int64_t. Names hold no spaces, so >> also splits the pair correctly.
        list += std::string(name) + " " + std::to_string(crc) + "\n";
        set.totalBytes += size;
    }
    // The list goes beside the server root, not in it: for a root of <work>/www and the folder
    // "small" it is <work>/small.list.
    set.list = std::filesystem::path(root).parent_path().string() + "/" + dir + ".list";
    engine::File::WriteAllText(set.list, list);
    return set;
}

// ---- our side: the child process ----------------------------------------

struct Download {
    std::string name;
    int64_t crc = 0;
};

// Downloads every file of the list inside the engine's frame loop, prints one RESULT line for
// RunOurs to parse, and returns 1 if a download failed. The callbacks and the frame hook capture
// this function's locals by reference, which works because engine.Run blocks here until Quit ends
// the loop.
int RunChild(const std::string& listPath, const std::string& baseUrl, const std::string& outDir, int parallel, int fps) {
    std::vector<Download> items;
    {
        std::istringstream in(engine::File::ReadAllText(listPath));
        Download d;
        while (in >> d.name >> d.crc) items.push_back(d);
    }
    auto& engine = engine::Engine::Instance();
    engine.Reset();
    engine::Application::SetTargetFrameRate(fps);
    engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);

    // `next` counts downloads started and `finished` only those that succeeded. `items` must not
    // change from here on, since startNext indexes it and keeps a reference into it.
    size_t next = 0, finished = 0;
    int failures = 0;
    std::string firstError;
    // Like the resource updater: each completion starts the next download.
    std::function<void()> startNext = [&] {
        // Reached by the last completions, and at the start when there are fewer files than
        // `parallel`.
        if (next >= items.size()) return;
        const Download& item = items[next++];
        auto downloader = std::make_shared<vela::FileDownloader>(baseUrl + "/" + item.name, outDir + "/" + item.name,
                                                                 item.crc, 0);
        downloader->Download(vela::FileDownloader::OnDownloaded([&] {
                                 // The last success ends the loop; the startNext after it then
                                 // finds nothing left. A failed download never raises `finished`,
                                 // so the count alone could not end the loop after a failure.
                                 if (++finished == items.size()) engine::Application::Quit();
                                 startNext();
                             }),
                             vela::FileDownloader::OnDownloadFailure([&, name = item.name](vela::DownloadFileErrorType type, int64_t code) {
                                 // Other downloads may still fail before the loop ends, so all
                                 // failures are counted but only the first is described.
                                 if (failures++ == 0)
                                     firstError = name + ": " + vela::DownloadFileErrorTypeName(type) + " " + std::to_string(code);
                                 engine::Application::Quit();
                             }));
    };
    const auto start = Clock::now();
    // The longest frame: how long the main thread was away from everything else.
    auto frameStart = start;
    double longestFrame = 0;
    engine.AddFrameHook(engine::FramePhase::Layout, [&] {
        // Measures from one Layout phase to the next. The first interval begins at `start`, so it
        // also includes starting the first downloads.
        const auto now = Clock::now();
        longestFrame = std::max(longestFrame, std::chrono::duration<double>(now - frameStart).count());
        frameStart = now;
    });
    const int64_t frame0 = engine::Time::frameCount();
    // Fills the slots. After this a download starts only when another completes, so no more than
    // `parallel` are in flight.
    for (int i = 0; i < parallel; ++i) startNext();
    engine.Run({});
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // RunOurs reads this line with sscanf, so the two formats must change together. It is printed
    // before failures are reported, so it appears in the log of a failed run too.
    std::printf("RESULT seconds=%.6f frames=%lld longest=%.6f\n", seconds,
                static_cast<long long>(engine::Time::frameCount() - frame0), longestFrame);
    engine.Reset();
    if (failures > 0) {
        std::fprintf(stderr, "%d downloads failed; first: %s\n", failures, firstError.c_str());
        return 1;
    }
    return 0;
}

// ---- the runs -----------------------------------------------------------

struct Run {
    // For curl only the time and the peak memory are filled in. Its `frames` stays 0, which is how
    // main knows to leave out the frame figures.
    double seconds = 0;    // wall time of the whole process
    double inLoop = 0;     // ours: from the first download to the last, inside the process
    long long frames = 0;
    double longestFrame = 0;
    long peakRssKiB = 0;
};

// Each run needs an empty folder, because CheckFiles counts everything it finds there, including
// files left by an earlier round.
void CleanDir(const std::string& dir) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
}

// Compares the number of files and their total size, not their contents. A stray extra file, such
// as a partial download left behind, also fails the run by throwing.
void CheckFiles(const FileSet& set, const std::string& outDir) {
    size_t n = 0;
    uint64_t bytes = 0;
    for (auto& e : std::filesystem::directory_iterator(outDir)) {
        ++n;
        bytes += e.file_size();
    }
    if (n != set.count || bytes != set.totalBytes)
        throw std::runtime_error(outDir + ": " + std::to_string(n) + " files of " + std::to_string(bytes) +
                                 " bytes, expected " + std::to_string(set.count) + " of " + std::to_string(set.totalBytes));
}

Run RunCurl(const Nginx& nginx, const FileSet& set, const Options& o, const std::string& work) {
    const std::string outDir = work + "/out-curl";
    CleanDir(outDir);
    std::string config;
    std::istringstream in(engine::File::ReadAllText(set.list));
    std::string name, crc;
    // `crc` is read only to step over it to the next name. Each url line is followed by its output
    // line, since curl pairs them in order.
    while (in >> name >> crc)
        config += "url = \"" + nginx.Url("/" + set.dir + "/" + name) + "\"\noutput = \"" + outDir + "/" + name + "\"\n";
    engine::File::WriteAllText(work + "/curl.cfg", config);
    // Its output goes to a file: curl draws a progress meter in parallel mode even when silent.
    MeasuredExit e = vela::test::RunMeasured({vela::test::FindProgram("curl"), "--parallel", "--parallel-max",
                                         std::to_string(o.parallel), "--silent", "--show-error", "--fail", "--config",
                                         work + "/curl.cfg"},
                                        work + "/curl.log");
    if (e.code != 0) throw std::runtime_error("curl failed (" + std::to_string(e.code) + "):\n" + engine::File::ReadAllText(work + "/curl.log"));
    CheckFiles(set, outDir);
    Run r;
    r.seconds = e.seconds;
    r.peakRssKiB = e.peakRssKiB;
    return r;
}

Run RunOurs(const Nginx& nginx, const FileSet& set, const Options& o, const std::string& work, int fps) {
    const std::string outDir = work + "/out-ours";
    CleanDir(outDir);
    // /proc/self/exe finds this very binary whatever the current folder or argv[0]. The program
    // name, --child and the five values after it make the argc of 7 that main tests for, so adding
    // an argument means changing both places.
    MeasuredExit e = vela::test::RunMeasured({std::filesystem::read_symlink("/proc/self/exe").string(), "--child", set.list, nginx.Url("/" + set.dir), outDir,
                                         std::to_string(o.parallel), std::to_string(fps)},
                                        work + "/child.log");
    const std::string log = engine::File::ReadAllText(work + "/child.log");
    if (e.code != 0) throw std::runtime_error("the downloaders failed (" + std::to_string(e.code) + "):\n" + log);
    CheckFiles(set, outDir);
    Run r;
    r.seconds = e.seconds;
    r.peakRssKiB = e.peakRssKiB;
    // Searches the log, since other output may come before the line. Without it the loop figures
    // stay 0.
    if (auto at = log.find("RESULT "); at != std::string::npos)
        std::sscanf(log.c_str() + at, "RESULT seconds=%lf frames=%lld longest=%lf", &r.inLoop, &r.frames, &r.longestFrame);
    return r;
}

// Keeps the fastest round's times and frame figures but the highest peak of all rounds. Rounds of
// 3.0 s with 30 MiB and 2.5 s with 28 MiB give 2.5 s with 30 MiB, so a fast round cannot hide a
// memory peak.
struct Best {
    std::optional<Run> run;
    void Add(const Run& r) {
        if (!run || r.seconds < run->seconds) {
            // Taken before `run` is overwritten, or the earlier peak would be lost.
            long peak = std::max(r.peakRssKiB, run ? run->peakRssKiB : 0);
            run = r;
            run->peakRssKiB = peak; // the highest of all rounds
        } else {
            run->peakRssKiB = std::max(run->peakRssKiB, r.peakRssKiB);
        }
    }
};

double MiB(double bytes) { return bytes / (1024.0 * 1024.0); }

} // namespace

int main(int argc, char** argv) {
    // Tested before the options are parsed, because ParseOptions declares no --child.
    if (argc == 7 && std::string(argv[1]) == "--child") {
        try {
            return RunChild(argv[2], argv[3], argv[4], std::atoi(argv[5]), std::atoi(argv[6]));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_downloader child: %s\n", e.what());
            return 1;
        }
    }
    Options o;
    // Tests whether there is an exit code, not its value, so a code of 0 also ends the program
    // here.
    if (auto exit = ParseOptions(argc, argv, o)) return *exit;
    // A writable array, because mkdtemp replaces the X's in place with the name it chose.
    char pattern[] = "/tmp/vela-bench-downloader-XXXXXX";
    if (!::mkdtemp(pattern)) {
        std::perror("bench_downloader: mkdtemp");
        return 1;
    }
    const std::string work = pattern;
    // nginx workers may run as another user when started by root.
    std::filesystem::permissions(work, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec);
    int rc = 0;
    try {
        const std::string www = work + "/www";
        const FileSet small = MakeFiles(www, "small", o.files, 16 * 1024, 64 * 1024, 1);
        const size_t large = static_cast<size_t>(o.largeMiB) * 1024 * 1024;
        const FileSet big = MakeFiles(www, "large", o.largeFiles, large, large, 2);
        // Lives inside the try block, so it is destroyed before the working folder is removed
        // below, also when a run throws.
        Nginx nginx(work, www, std::string(VELA_SOURCE_DIR) + "/bench/nginx/transport.conf");
        RunCurl(nginx, small, o, work); // warms the page cache and nginx
        RunCurl(nginx, big, o, work);

        struct Scenario {
            const FileSet* set;
            Best curl, unpaced, paced;
        } scenarios[] = {{&small, {}, {}, {}}, {&big, {}, {}, {}}};
        // The three sides take turns within a round, so a slow spell of the machine is less likely
        // to fall on one side only.
        for (int r = 0; r < o.rounds; ++r) {
            for (auto& s : scenarios) {
                s.curl.Add(RunCurl(nginx, *s.set, o, work));
                s.unpaced.Add(RunOurs(nginx, *s.set, o, work, 0));
                s.paced.Add(RunOurs(nginx, *s.set, o, work, 60));
            }
        }

        std::printf("downloader: FileDownloader (CRC-32 checked, streamed to disk) vs curl --parallel --parallel-max %d\n"
                    "  (both write every file), from nginx on 127.0.0.1:%d, best of %d, wall time of each process\n",
                    o.parallel, nginx.port(), o.rounds);
        bool overLimit = false;
        for (auto& s : scenarios) {
            const FileSet& set = *s.set;
            const bool isLarge = &set == &big;
            std::printf("  %zu files, %.1f MiB in all%s\n", set.count, MiB(static_cast<double>(set.totalBytes)),
                        isLarge ? "" : " (16-64 KiB each)");
            const Run& curl = *s.curl.run;
            // The ratio is curl's time over this run's, so above 1 is faster than curl: 2.0 s for
            // curl against 2.5 s for ours prints 0.80. Curl's own line prints 1.00.
            auto line = [&](const char* name, const Run& run) {
                const double filesPerSecond = static_cast<double>(set.count) / run.seconds;
                const double mibPerSecond = MiB(static_cast<double>(set.totalBytes)) / run.seconds;
                std::printf("    %-28s %8.3f s %8.0f files/s %8.1f MiB/s  ratio %.2f  peak memory %6.1f MiB", name,
                            run.seconds, filesPerSecond, mibPerSecond, curl.seconds / run.seconds, run.peakRssKiB / 1024.0);
                if (run.frames > 0)
                    std::printf("  %lld frames, longest %.1f ms", run.frames, run.longestFrame * 1e3);
                std::printf("\n");
            };
            line("curl --parallel", curl);
            line("FileDownloader, unpaced", *s.unpaced.run);
            line("FileDownloader, 60 fps", *s.paced.run);
            if (isLarge) {
                // The worse of the two pacings is judged, and only for the large files.
                const long peak = std::max(s.unpaced.run->peakRssKiB, s.paced.run->peakRssKiB);
                overLimit = peak >= kLargePeakLimitKiB;
                std::printf("    peak memory of the downloaders %.1f MiB: %s the 64 MiB limit\n", peak / 1024.0,
                            overLimit ? "OVER" : "under");
            }
        }
        // Only memory decides the exit code here; a poor speed ratio is printed but does not fail
        // the run.
        if (overLimit) rc = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_downloader: %s\n", e.what());
        rc = 1;
    }
    // Also reached after an exception, so a failed run leaves no files unless --keep was given. An
    // error while removing them does not change the exit code.
    if (!o.keep) {
        std::error_code ec;
        std::filesystem::remove_all(work, ec);
    } else {
        std::printf("  files kept in %s\n", work.c_str());
    }
    return rc;
}
