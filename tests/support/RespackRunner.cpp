/*
 * Runs the respack program as a child process, picks values out of its printed text and writes
 * description files for it to read.
 */
#include "tests/support/RespackRunner.h"

#include "engine/core/File.h"
#include "tests/support/ChildProcess.h"

#include <sstream>

namespace vela::test {

RespackResult RunRespack(const std::vector<std::string>& args, const std::string& logPath) {
    ChildProcess child(BuiltProgram("respack"), args, logPath);
    RespackResult result;
    // Wait comes before Output, so that the text is collected after the run.
    result.exitCode = child.Wait(std::chrono::seconds(60));
    result.output = child.Output();
    return result;
}

std::string RespackOutputValue(const std::string& output, const std::string& key) {
    std::istringstream in(output);
    // The key must stand at the start of a line: with "files", the line "files: 12" gives "12" but
    // "all files: 12" is passed over. The first match wins.
    const std::string prefix = key + ": ";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
    return "";
}

void WriteDescription(const std::string& path, const std::string& channel, const std::string& resVersion,
                      const std::string& bundlesJson) {
    // The arguments go into the JSON unescaped, and `bundlesJson` without quotes around it because
    // it is JSON already.
    engine::File::WriteAllText(path, "{\"channel\": \"" + channel + "\", \"appVersion\": \"1.0.0\", \"resVersion\": \"" +
                                         resVersion + "\", \"branch\": \"main\", \"vcsHash\": \"0a1b2c3\", \"platform\": \"Android\", "
                                         "\"bundles\": " + bundlesJson + "}");
}

} // namespace vela::test
