#pragma once
// Runs a program of the build as a child process for end-to-end tests, with
// its output captured in a file; the child is killed when the object goes.
#include <chrono>
#include <string>
#include <vector>

namespace vela::test {

class ChildProcess {
public:
    // Starts `program` with `args`; stdout and stderr go to `logPath`. The
    // child gets this process's environment with `env` ("NAME=value") added
    // or replacing variables of the same name.
    ChildProcess(const std::string& program, const std::vector<std::string>& args, const std::string& logPath,
                 const std::vector<std::string>& env = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    int pid() const { return m_pid; }
    // Waits for the exit and returns the exit code (128 + signal when killed);
    // -1 when it did not end within the time-out.
    int Wait(std::chrono::milliseconds timeout);
    void Kill(int signal);
    bool running();
    // The child's peak resident memory in KiB, known once Wait has seen it
    // exit (-1 before). Linux counts the test process's own size at the fork
    // in it too, so it is at least that.
    long maxResidentKiB() const { return m_maxResidentKiB; }
    std::string Output() const;

private:
    int m_pid = -1;
    int m_status = -1;
    bool m_reaped = false;
    long m_maxResidentKiB = -1;
    std::string m_logPath;
};

// The command that starts this test executable again: its path, after the
// emulator in a cross build.
std::vector<std::string> ThisProgram();

// The death-test style to set for this build: "threadsafe" (the child starts
// this program again, so no other thread's state is inherited), except under
// the emulator of a cross build, whose guest cannot start a guest program
// ("Exec format error"): there "fast", the child forked alone.
const char* DeathTestStyle();

// The path of an executable built by this project ("bin/<name>").
std::string BuiltProgram(const std::string& name);

// Waits for a file to appear with content (for example a port file); empty on time-out.
std::string WaitForFileContent(const std::string& path, std::chrono::milliseconds timeout);

} // namespace vela::test
