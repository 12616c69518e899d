#pragma once
// Outside programs that tests and benchmarks start (nginx, curl, GNU time),
// and a program run to its end with its wall time and peak memory, for the
// whole-process benchmarks.
#include <string>
#include <sys/types.h>
#include <vector>

namespace vela::test {

// The path of `name` from PATH or, after it, `extraDirs`; throws
// std::runtime_error naming scripts/deps.sh when it is not installed.
std::string FindProgram(const std::string& name, const std::vector<std::string>& extraDirs = {});

// Starts `args[0]` with `args` (posix_spawn: no copy of a large parent); with
// `outputPath` its stdout and stderr go to that file. Throws when it cannot.
pid_t SpawnProgram(const std::vector<std::string>& args, const std::string& outputPath = {});
// Waits for a started program; its exit code (128 + signal when killed).
int WaitForExit(pid_t pid);

struct MeasuredExit {
    int code = 0;        // 128 + signal when killed
    double seconds = 0;  // from start to exit
    long peakRssKiB = 0; // the program's own peak resident set
};

// Runs a program to its end under GNU time, which reports the program's own
// peak memory: the peak a child inherits from a large parent through the
// kernel's accounting would otherwise hide it. Output goes to `outputPath`.
MeasuredExit RunMeasured(const std::vector<std::string>& args, const std::string& outputPath);

} // namespace vela::test
