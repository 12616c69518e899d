// The command lines of the tools as their users type them: help and version
// for every command, options recognised as options, values checked, one line
// naming the tool and the fault, and the same exit codes everywhere
// (0 success, 1 the work failed, 2 a wrong command line).
#include "engine/core/File.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using vela::test::ChildProcess;

// Runs the built command-line tools as child processes and judges them from outside, by exit code
// and captured text. A test hands Start a tool name and arguments, Start blocks on the child and
// returns a ToolRun, and the test compares that with what it expects. Two of the tests walk tables
// of cases, the third sets up failures one by one. Checks use EXPECT, so one failing case does not
// hide the ones after it.
struct ToolRun {
    // Stays outside the codes the tests expect (0, 1 and 2), so a result that was never filled in
    // cannot pass.
    int exitCode = -1;
    std::string output;
};

// GoogleTest builds a new fixture for each TEST_F, so every test begins with its own directory and
// a run count of zero.
class ToolCommandLineTest : public ::testing::Test {
protected:
    // Returns only after waiting for the child, so successive calls in a test run one after
    // another.
    ToolRun Start(const std::string& tool, const std::vector<std::string>& args) {
        // The counter goes up before it is used, so a test's first run logs to run-1.log and its
        // second to run-2.log. Separate logs keep one run's text out of the checks on another.
        ChildProcess child(vela::test::BuiltProgram(tool), args, dir.Sub("run-" + std::to_string(++runs) + ".log"));
        ToolRun result;
        // The wait comes before the output is read, because text taken earlier could lack what the
        // tool prints last.
        result.exitCode = child.Wait(std::chrono::seconds(30));
        result.output = child.Output();
        return result;
    }

    // Holds the run logs next to the files and folders a test makes, so a test's own names must
    // not look like run-N.log.
    vela::test::TempDir dir;
    int runs = 0;
};

TEST_F(ToolCommandLineTest, EveryCommandHasHelpAndVersionWithItsExitCodes) {
    struct Case {
        const char* tool;
        // Must not be empty in this table, since the trace below takes its first element.
        std::vector<std::string> args;
        // Each text is searched for on its own, so neither order nor the wording between them
        // matters. The version rows ask for just the tool's name and a space, which leaves the
        // version number free to change.
        std::vector<std::string> texts;
    } cases[] = {
        {"devserver", {"--help"}, {"--root DIR", "--port", "--file-delay-ms", "exit codes: 0 stopped by SIGINT or SIGTERM"}},
        {"respack", {"--help"}, {"build", "install", "publish", "keygen", "exit codes: 0 success, 1 the work failed, 2 a wrong"}},
        {"respack", {"build", "--help"}, {"--desc FILE", "--clean", "--time", "=now", "exit codes:"}},
        {"respack", {"install", "--help"}, {"--version DIR", "--package DIR", "exit codes:"}},
        {"respack", {"publish", "--help"}, {"--server-root DIR", "--as-version", "exit codes:"}},
        {"respack", {"keygen", "--help"}, {"--out DIR", "--force", "exit codes:"}},
        {"bundlelist", {"--help"}, {"BUNDLE_FILE", "exit codes:"}},
        {"gameserver", {"-h"}, {"--port-file", "exit codes:"}},
        {"player", {"--help"}, {"--package PATH=package", "--screen WxH=1080x1920", "--dump-ui", "--shot-on", "--frame-stats",
                                "--audio-out", "--input", "exit codes: 0 the app quit", "130 / 143"}},
        {"player", {"--version"}, {"player "}},
        {"devserver", {"--version"}, {"devserver "}},
        {"respack", {"--version"}, {"respack "}},
        {"bundlelist", {"--version"}, {"bundlelist "}},
        {"gameserver", {"--version"}, {"gameserver "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.args.front());
        const ToolRun result = Start(c.tool, c.args);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        for (const auto& text : c.texts) EXPECT_NE(result.output.find(text), std::string::npos) << text << " in\n" << result.output;
    }
}

TEST_F(ToolCommandLineTest, AWrongCommandLineIsOneLineNamingTheToolAndExitsTwo) {
    // The folder has to exist before the runs, or rows that pass it as --root would fail on the
    // missing directory instead of the fault they are about. The "missing" folder is deliberately
    // never created.
    engine::Directory::CreateDirectory(dir.Sub("root"));
    const std::string root = dir.Sub("root");
    struct Case {
        const char* tool;
        std::vector<std::string> args;
        // The expected start of the output, not always a full line: "respack: --time: needs a
        // whole number" leaves the rest open.
        std::string line;
    } cases[] = {
        {"devserver", {"--root", root, "--port", "99999"}, "devserver: --port: needs a whole number from 0 to 65535, not \"99999\""},
        {"devserver", {"--root", root, "--port", "abc"}, "devserver: --port: needs a whole number from 0 to 65535, not \"abc\""},
        {"devserver", {"--root", root, "--port=-1"}, "devserver: --port: needs a whole number from 0 to 65535, not \"-1\""},
        {"devserver", {"--root", root, "--file-delay-ms", "xyz"}, "devserver: --file-delay-ms: needs a whole number from 0 to"},
        {"devserver", {"--root", dir.Sub("missing")}, "devserver: --root: Directory does not exist"},
        {"devserver", {"--port", "0"}, "devserver: --root is required"},
        {"devserver", {"--root", root, "--bogus"}, "devserver: The following argument was not expected: --bogus"},
        {"devserver", {"--bogus"}, "devserver: The following argument was not expected: --bogus"},
        {"respack", {"build", "--bogus"}, "respack: The following argument was not expected: --bogus"},
        {"respack", {}, "respack: A subcommand is required"},
        {"respack", {"bogus"}, "respack: unknown command \"bogus\""},
        {"respack", {"build", "--tree", root, "--out", root}, "respack: --desc is required"},
        {"respack", {"build", "--desc=x", "--tree=x", "--out=x", "--time", "soon"}, "respack: --time: needs a whole number"},
        {"respack", {"publish", "--version", root, "--server-root", root, "--clean"},
         "respack: The following argument was not expected: --clean"},
        {"bundlelist", {"--bogus"}, "bundlelist: The following argument was not expected: --bogus"},
        {"bundlelist", {}, "bundlelist: give one or more bundle files"},
        {"player", {"--seconds=abc"}, "player: --seconds: needs a number, not \"abc\""},
        {"player", {"--frames", "-1"}, "player: --frames: needs a whole number of at least 0, not \"-1\""},
        {"player", {"--shot-every=3"}, "player: --shot-every requires --screenshot"},
        {"player", {"--platform", "iOS"}, "player: --platform: iOS not in {Android,LinuxPlayer}"},
        {"player", {"--bogus"}, "player: The following argument was not expected: --bogus"},
        {"gameserver", {"--port", "70000"}, "gameserver: --port: needs a whole number from 0 to 65535, not \"70000\""},
    };
    for (const auto& c : cases) {
        // Traces the expected text instead of the first argument, because some rows have no
        // arguments and front() on an empty vector is undefined.
        SCOPED_TRACE(std::string(c.tool) + " " + c.line);
        const ToolRun result = Start(c.tool, c.args);
        EXPECT_EQ(result.exitCode, 2) << result.output;
        // With start position 0, rfind can match only at the very beginning, so anything printed
        // ahead of the tool's message fails the check.
        EXPECT_EQ(result.output.rfind(c.line, 0), 0u) << result.output;
        // No expected line contains --help itself, so a match has to come from the text that
        // follows it.
        EXPECT_NE(result.output.find("--help"), std::string::npos) << "points to the help: " << result.output;
    }
}

// These command lines are well formed, so the failures come from the work itself and must give 1,
// not 2.
TEST_F(ToolCommandLineTest, AFailedRunExitsOneWithTheToolsPrefix) {
    // The file exists and is readable text, so the failure comes from its content and not from a
    // missing path.
    engine::File::WriteAllText(dir.Sub("not-a-bundle"), "plain text");
    const ToolRun list = Start("bundlelist", {dir.Sub("not-a-bundle")});
    EXPECT_EQ(list.exitCode, 1);
    EXPECT_NE(list.output.find("bundlelist: " + dir.Sub("not-a-bundle") + " cannot be read as an asset bundle"), std::string::npos)
        << list.output;
    EXPECT_EQ(list.output.find("[Error]"), std::string::npos) << "every line is the tool's own: " << list.output;
    // Exactly one newline means a single, terminated line; a message without its final newline
    // would count 0 and fail too.
    EXPECT_EQ(std::count(list.output.begin(), list.output.end(), '\n'), 1) << "one line per failure: " << list.output;

    // A server whose port file cannot be written stops at once, saying so,
    // instead of serving while a script waits for the file.
    engine::Directory::CreateDirectory(dir.Sub("root"));
    // The parent folders are never created, which is what brings about the "No such file or
    // directory" expected below.
    const std::string portFile = dir.Sub("no/such/folder/port");
    // Both runs finish while the list is being built, left to right, before the loop body checks
    // the first.
    for (const ToolRun& server : {Start("devserver", {"--root", dir.Sub("root"), "--port", "0", "--port-file", portFile}),
                                  Start("gameserver", {"--port", "0", "--port-file", portFile})}) {
        EXPECT_EQ(server.exitCode, 1) << server.output;
        // The text starts at the colon after the tool's name, so one check fits both servers.
        EXPECT_NE(server.output.find(": cannot write the port file " + portFile + ": No such file or directory"), std::string::npos)
            << server.output;
    }

    // Nothing is made in the wrong place: the player says where it looked first.
    const ToolRun player = Start("player", {"--package", dir.Sub("nowhere"), "--data=" + dir.Sub("data"), "--seconds=0.5"});
    EXPECT_EQ(player.exitCode, 1);
    EXPECT_NE(player.output.find("player: no app package in " + dir.Sub("nowhere")), std::string::npos) << player.output;
    // The data folder was named only on the player's command line, so its absence shows the player
    // gave up before creating it.
    EXPECT_FALSE(engine::Directory::Exists(dir.Sub("data")));

    // A version folder that does not exist counts as failed work here, whereas a missing --root
    // for devserver is a wrong command line and exits with 2.
    const ToolRun publish = Start("respack", {"publish", "--version=" + dir.Sub("none"), "--server-root=" + dir.Sub("www")});
    EXPECT_EQ(publish.exitCode, 1);
    // Pins only the prefix, leaving the wording of the failure open.
    EXPECT_EQ(publish.output.rfind("respack: ", 0), 0u) << publish.output;
}

} // namespace
