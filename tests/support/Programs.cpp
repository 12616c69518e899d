/*
 * Locates, starts and waits for outside programs. RunMeasured ties the pieces together: it finds
 * GNU time, puts it in front of the caller's command, spawns and waits, then reads the peak memory
 * from a side file next to the output.
 */
#include "tests/support/Programs.h"

#include "engine/core/File.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vela::test {

std::string FindProgram(const std::string& name, const std::vector<std::string>& extraDirs) {
    std::vector<std::string> dirs;
    if (const char* path = std::getenv("PATH")) {
        std::stringstream ss(path);
        for (std::string d; std::getline(ss, d, ':');) dirs.push_back(d);
    }
    dirs.insert(dirs.end(), extraDirs.begin(), extraDirs.end());
    for (auto& d : dirs) {
        std::string p = d + "/" + name;
        // The first executable match wins, so PATH goes before the extra folders.
        if (::access(p.c_str(), X_OK) == 0) return p;
    }
    throw std::runtime_error(name + " is not installed (scripts/deps.sh installs it)");
}

pid_t SpawnProgram(const std::vector<std::string>& args, const std::string& outputPath) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // posix_spawn needs the argument array to end with a null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!outputPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Standard error becomes a duplicate of the file just opened as standard output. Both
        // share one file position, so neither overwrites the other; the open must therefore come
        // first.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(rc));
    return pid;
}

int WaitForExit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program killed by SIGKILL (9) gives 137, as a shell would report it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

MeasuredExit RunMeasured(const std::vector<std::string>& args, const std::string& outputPath) {
    const std::string peakPath = outputPath + ".peak";
    // %M is the peak resident set in KiB. With -o it goes to its own file and does not mix with
    // the program's output.
    std::vector<std::string> timed = {FindProgram("time", {"/usr/bin"}), "-f", "%M", "-o", peakPath};
    timed.insert(timed.end(), args.begin(), args.end());
    // The measured time includes the start of the time program itself.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = SpawnProgram(timed, outputPath);
    MeasuredExit e;
    e.code = WaitForExit(pid);
    e.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // time writes "Command exited with non-zero status N" before the value when the program failed.
    std::istringstream peak(engine::File::Exists(peakPath) ? engine::File::ReadAllText(peakPath) : std::string());
    // Only a line made of digits alone is taken: after "Command exited with non-zero status 3" a
    // line "20480" gives 20480. Without such a line the peak stays 0.
    for (std::string line; std::getline(peak, line);)
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) e.peakRssKiB = std::atol(line.c_str());
    return e;
}

} // namespace vela::test
