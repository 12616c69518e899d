#pragma once
// The command-line conventions shared by the tools and the player, on CLI11:
// --help for every command and subcommand, --version, --opt=value, and one
// meaning for the exit codes:
//   0  success, 1  the work failed, 2  a wrong command line.
#include <CLI/CLI.hpp>

#include <optional>
#include <string>

namespace vela::cli {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The help footer's lines on the three exit codes, for tools that have no others.
extern const char* const kExitCodesHelp;

// The version every tool of this build reports.
std::string Version();

// Adds --version and the footer (the exit codes and anything else the tool
// explains) to `app`, and makes its help say what defaults are.
void Prepare(CLI::App& app, const std::string& footer = kExitCodesHelp);

// A whole number from `min` to `max`, refused with that range and the text given.
CLI::Validator Number(long long min, long long max);

// Parses the command line. An empty result means: go on. Otherwise it is the
// exit code: 0 after printing the help or version to stdout, 2 after one line
// "<tool>: <what is wrong>" and a pointer to --help on stderr.
std::optional<int> Parse(CLI::App& app, int argc, char** argv);

// Text from outside (arguments, file contents) made safe for one terminal
// line: control bytes and backslashes become \xNN, long text is cut.
std::string Printable(const std::string& text, size_t limit = 300);

// Writes the port a server listens on to `path` (whole, through a temporary
// sibling renamed into place, so that a script waiting for the file never reads
// half of it). False, after one line "<tool>: cannot write the port file ...",
// when it cannot: the server must not run on unseen.
bool WritePortFile(const std::string& tool, const std::string& path, int port);

} // namespace vela::cli
