#include "tests/support/ChildProcess.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vela::test {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args, const std::string& logPath,
                           const std::vector<std::string>& env)
    : m_logPath(logPath) {
    std::vector<std::string> all;
    // A cross build's programs run under the emulator the tests run under;
    // the kernel alone cannot start them.
    const std::string emulator = VELA_TEST_EMULATOR;
    const std::string binaryDir = std::string(VELA_BINARY_DIR) + "/";
    if (!emulator.empty() && program.compare(0, binaryDir.size(), binaryDir) == 0) all.push_back(emulator);
    all.push_back(program);
    all.insert(all.end(), args.begin(), args.end());
    // Made before the fork: the child of a threaded process may not allocate.
    std::vector<std::string> environment(env);
    for (char** e = environ; *e; ++e) {
        const std::string item(*e);
        const std::string name = item.substr(0, item.find('='));
        bool replaced = false;
        for (const auto& v : env) replaced = replaced || v.substr(0, v.find('=')) == name;
        if (!replaced) environment.push_back(item);
    }
    std::vector<char*> envp;
    for (auto& v : environment) envp.push_back(const_cast<char*>(v.c_str()));
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    m_pid = ::fork();
    if (m_pid < 0) throw std::runtime_error("fork failed");
    if (m_pid == 0) {
        int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::close(fd);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
}

ChildProcess::~ChildProcess() {
    if (!m_reaped && m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &m_status, 0);
    }
}

int ChildProcess::Wait(std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (!m_reaped) {
        rusage usage{};
        int r = ::wait4(m_pid, &m_status, WNOHANG, &usage);
        if (r == m_pid) {
            m_reaped = true;
            m_maxResidentKiB = usage.ru_maxrss;
            break;
        }
        if (std::chrono::steady_clock::now() >= end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFEXITED(m_status)) return WEXITSTATUS(m_status);
    if (WIFSIGNALED(m_status)) return 128 + WTERMSIG(m_status);
    return -1;
}

void ChildProcess::Kill(int signal) {
    if (!m_reaped && m_pid > 0) ::kill(m_pid, signal);
}

bool ChildProcess::running() {
    if (m_reaped) return false;
    // A time-out of zero still polls once, so this call may reap the child; a later Wait then
    // returns the stored status.
    return Wait(std::chrono::milliseconds(0)) == -1;
}

std::string ChildProcess::Output() const {
    std::ifstream in(m_logPath);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> ThisProgram() {
    const std::string emulator = VELA_TEST_EMULATOR;
    if (emulator.empty()) return {"/proc/" + std::to_string(::getpid()) + "/exe"};
    // Under the emulator that link of this process names the emulator; the
    // emulator shows its guest /proc/self/exe as the guest's own program.
    return {emulator, std::filesystem::read_symlink("/proc/self/exe").string()};
}

const char* DeathTestStyle() { return std::string(VELA_TEST_EMULATOR).empty() ? "threadsafe" : "fast"; }

std::string BuiltProgram(const std::string& name) { return std::string(VELA_BINARY_DIR) + "/bin/" + name; }

std::string WaitForFileContent(const std::string& path, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        std::ifstream in(path);
        std::string s;
        // An empty first line counts as not written yet.
        if (in && std::getline(in, s) && !s.empty()) return s;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
}

} // namespace vela::test
