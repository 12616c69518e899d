/*
 * Runs a real nginx as a child process for as long as the object lives. Each start attempt picks a
 * free port, fills the placeholders of the configuration template, writes the result into the
 * prefix folder and spawns nginx on it, then polls until the port accepts or the process exits.
 * The process id is the state that start and stop share: it is positive only while there is a
 * child to signal and reap.
 */
#include "tests/support/NginxServer.h"

#include "tests/support/LoopbackPorts.h"
#include "tests/support/Programs.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vela::test {

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that itself contains the
    // placeholder is not expanded again.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

} // namespace

std::string NginxServer::DefaultConfigTemplate() { return std::string(VELA_SOURCE_DIR) + "/config/nginx/resource-server.conf"; }

std::string NginxServer::Program() { return FindProgram("nginx", {"/usr/sbin", "/sbin", "/usr/local/sbin"}); }

NginxServer::NginxServer(const std::string& prefix, const std::string& root, const std::string& configTemplate)
    : m_prefix(prefix), m_root(root) {
    std::filesystem::create_directories(prefix + "/tmp");
    // A free port can be taken by someone else before nginx binds it: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (TryStart(configTemplate)) return;
    }
    throw std::runtime_error("nginx did not start:\n" + ErrorLog());
}

bool NginxServer::TryStart(const std::string& configTemplate) {
    std::string conf = ReadText(configTemplate);
    // A missing file reads as empty text. This throws out of the constructor at once, since
    // another port would not help.
    if (conf.empty()) throw std::runtime_error("the nginx configuration " + configTemplate + " is missing");
    m_port = FreeLoopbackPort();
    ReplaceAll(conf, "@PREFIX@", m_prefix);
    ReplaceAll(conf, "@ROOT@", m_root);
    ReplaceAll(conf, "@PORT@", std::to_string(m_port));
    const std::string confPath = m_prefix + "/nginx.conf";
    std::ofstream(confPath) << conf;

    std::string program = Program();
    // The -e option sends messages from before the configuration is read to the same log that
    // ErrorLog() returns.
    std::vector<std::string> args{program, "-p", m_prefix, "-c", confPath, "-e", m_prefix + "/error.log"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns its error code instead of setting errno.
    if (int rc = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ); rc != 0)
        throw std::runtime_error("cannot start nginx: " + std::string(std::strerror(rc)));
    m_pid = pid;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (LoopbackPortAccepts(m_port)) return true;
        int status = 0;
        // WNOHANG only looks whether nginx has exited already, which ends the wait early and lets
        // the constructor try another port.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // The child is reaped, so its id may be reused; StopProcess must not signal it any
            // more.
            m_pid = -1;
            return false; // most likely the port was taken; the error log says
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Still running but not accepting after ten seconds. It has to be stopped here, because the
    // next attempt overwrites m_pid and the destructor does not run for a constructor that throws.
    StopProcess();
    return false;
}

NginxServer::~NginxServer() { StopProcess(); }

void NginxServer::StopProcess() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGQUIT); // graceful: the workers finish, then the master exits
    // 500 rounds of 10 ms give the graceful stop about five seconds before SIGKILL.
    for (int i = 0; i < 500; ++i) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(m_pid, SIGKILL);
    int status = 0;
    // After SIGKILL the exit is certain, so a blocking wait is fine; it is repeated only when a
    // signal interrupts it.
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

std::string NginxServer::Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
std::string NginxServer::ErrorLog() const { return ReadText(m_prefix + "/error.log"); }
std::string NginxServer::AccessLog() const { return ReadText(m_prefix + "/access.log"); }

} // namespace vela::test
