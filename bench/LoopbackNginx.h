/*
 * Programs are started directly from an argument list, with no shell in between, and the parent
 * must later collect each one with waitpid. RunChild does both steps and turns the child's status
 * and a side file into one result, while Spawn leaves the waiting to its caller, for which
 * WaitExit serves. The server class fills in a config template, spawns nginx on it and polls the
 * port, so a constructed object is ready for requests; its destructor stops and collects the
 * process. Setup failures are reported as std::runtime_error.
 */
#pragma once
// Helpers of the whole-process benchmarks: starting programs, and an nginx on
// a free loopback port serving a directory (configured from
// bench/nginx/transport.conf, everything under its own prefix, no root needed).
#include "engine/core/File.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vela::bench {

// A file that cannot be opened gives an empty string, not an exception; the Nginx constructor
// relies on this to detect a missing template.
inline std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The search resumes behind the inserted text, so a `to` that contains `from` is not expanded
// again. `from` must not be empty: an empty string matches at every position and the loop would
// not end.
inline void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

inline int FreeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0 from the zeroed struct, which makes bind pick an unused one; getsockname
    // then reads back which.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("no free port");
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Probes by completing a TCP connection and closing it without sending anything. A refused
// connection is a plain false, so callers can poll.
inline bool Accepts(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (fd >= 0) ::close(fd);
    return ok;
}

// Directories in PATH come before `extra`, and the first executable match wins. `extra` covers
// places such as /usr/sbin that a user's PATH may leave out.
inline std::string FindProgram(const std::string& name, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> dirs;
    if (const char* path = std::getenv("PATH")) {
        std::stringstream ss(path);
        for (std::string d; std::getline(ss, d, ':');) dirs.push_back(d);
    }
    dirs.insert(dirs.end(), extra.begin(), extra.end());
    for (auto& d : dirs) {
        std::string p = d + "/" + name;
        if (::access(p.c_str(), X_OK) == 0) return p;
    }
    throw std::runtime_error(name + " is not installed (scripts/deps.sh installs it)");
}

// Starts a program; with `outputPath` its stdout and stderr go to that file.
inline pid_t Spawn(const std::vector<std::string>& args, const std::string& outputPath = {}) {
    // argv points into the strings of `args`, which outlive the call. args[0] must be a path,
    // since posix_spawn does not search PATH.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!outputPath.empty()) {
        // The order matters: descriptor 1 is opened on the file first, then 2 is made a copy of
        // it, so both share one file offset and do not overwrite each other.
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so strerror takes rc and not errno.
    if (rc != 0) throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(rc));
    return pid;
}

// Waits for a started program; its exit code (128 + signal when killed).
inline int WaitExit(pid_t pid) {
    int status = 0;
    // A signal handled in this process can interrupt the wait; only then is it repeated. A child
    // killed by SIGKILL (9) gives 137.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct ChildExit {
    int code = 0;        // 128 + signal when killed
    double seconds = 0;  // from start to exit
    long peakRssKiB = 0; // the program's own peak resident set
};

// Runs a program to its end under GNU time, which reports the program's own
// peak memory: the peak a child inherits from a large parent through the
// kernel's accounting would otherwise hide it.
inline ChildExit RunChild(const std::vector<std::string>& args, const std::string& outputPath) {
    const std::string peakPath = outputPath + ".peak";
    std::vector<std::string> timed = {FindProgram("time", {"/usr/bin"}), "-f", "%M", "-o", peakPath};
    timed.insert(timed.end(), args.begin(), args.end());
    // Taken after FindProgram, so the search for `time` is not counted; the start of `time` itself
    // is.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = Spawn(timed, outputPath);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ChildExit e;
    e.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    e.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // time writes "Command exited with non-zero status N" before the value when the program failed.
    std::istringstream peak(ReadText(peakPath));
    // Only a line made of digits alone counts: "Command exited with non-zero status 3" is passed
    // over and "20480" is stored. Without such a line the peak stays 0.
    for (std::string line; std::getline(peak, line);)
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) e.peakRssKiB = std::atol(line.c_str());
    return e;
}

class Nginx {
public:
    // `prefix` receives the config, the log and the tmp folder; `root` is only substituted into
    // the config.
    Nginx(const std::string& prefix, const std::string& root) {
        std::string conf = ReadText(std::string(VELA_SOURCE_DIR) + "/bench/nginx/transport.conf");
        if (conf.empty()) throw std::runtime_error("bench/nginx/transport.conf is missing");
        m_port = FreeLoopbackPort();
        ReplaceAll(conf, "@PREFIX@", prefix);
        ReplaceAll(conf, "@ROOT@", root);
        ReplaceAll(conf, "@PORT@", std::to_string(m_port));
        // Also creates `prefix` itself, so this has to come before the config is written there.
        std::filesystem::create_directories(prefix + "/tmp");
        engine::File::WriteAllText(prefix + "/nginx.conf", conf);
        const std::string nginx = FindProgram("nginx", {"/usr/sbin", "/sbin"});
        m_pid = Spawn({nginx, "-p", prefix, "-c", prefix + "/nginx.conf", "-e", prefix + "/error.log"});
        // Polls every 10 ms, for about 5 seconds at most. The started process must stay in the
        // foreground: its exit during this loop counts as a failed start and is reported at once
        // with the error log.
        for (int i = 0; i < 500 && !Accepts(m_port); ++i) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                throw std::runtime_error("nginx did not start:\n" + ReadText(prefix + "/error.log"));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!Accepts(m_port)) throw std::runtime_error("nginx does not listen on port " + std::to_string(m_port));
    }
    ~Nginx() {
        // kill treats 0 and negative pids as groups of processes, with -1 meaning every process it
        // may signal, so such a value must not get past here.
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGQUIT); // graceful: workers finish, then the master exits
        // Allows about 5 seconds for the graceful stop. After that the process is killed, and the
        // blocking wait collects it so that no zombie remains.
        for (int i = 0; i < 500; ++i) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    // A copy would hold the same pid, and both destructors would try to stop that process.
    Nginx(const Nginx&) = delete;
    Nginx& operator=(const Nginx&) = delete;

    int port() const { return m_port; }
    // The slash before `path` is added here, so pass "a/b.bin" and not "/a/b.bin".
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + "/" + path; }

private:
    int m_port = 0;
    pid_t m_pid = -1;
};

} // namespace vela::bench
