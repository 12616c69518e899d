#pragma once
// Runs a shell command for a test (popen) and returns its exit code and
// standard output. Arguments that come from the test go through ShellQuote.
#include <string>

namespace vela::test {

struct CommandResult {
    int exitCode = -1;
    std::string output;
};

CommandResult RunCommand(const std::string& command);
// 'text' for /bin/sh, with embedded single quotes escaped.
std::string ShellQuote(const std::string& text);

} // namespace vela::test
