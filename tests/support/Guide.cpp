#include "tests/support/Guide.h"

#include "engine/core/File.h"

namespace vela::test {

std::vector<std::string> GuideBlocks(const std::string& docFile, const std::string& heading) {
    const std::string path = std::string(VELA_SOURCE_DIR) + "/" + docFile;
    if (!engine::File::Exists(path)) return {};
    const std::string markdown = "\n" + engine::File::ReadAllText(path);
    size_t start = 0, end = markdown.size();
    if (!heading.empty()) {
        start = markdown.find("\n" + heading + "\n");
        if (start == std::string::npos) return {};
        end = markdown.find("\n## ", start + 1);
        if (end == std::string::npos) end = markdown.size();
    }
    const std::string section = markdown.substr(start, end - start);
    std::vector<std::string> blocks;
    for (size_t at = section.find("\n```sh\n"); at != std::string::npos; at = section.find("\n```sh\n", at + 1)) {
        const size_t body = at + 7;
        const size_t close = section.find("\n```", body - 1);
        if (close == std::string::npos) break;
        blocks.push_back(section.substr(body, close - body + 1));
    }
    return blocks;
}

std::string GuideBlockCommand(const std::string& block, const std::string& workDir) {
    static int count = 0;
    const std::string script = workDir + "/.guide-" + std::to_string(++count) + ".sh";
    engine::File::WriteAllText(script, "set -euo pipefail\n" + block);
    return "cd " + ShellQuote(workDir) + " && VELA=" + ShellQuote(VELA_SOURCE_DIR) + " BUILD=" + ShellQuote(VELA_BINARY_DIR) +
           " PATH=" + ShellQuote(std::string(VELA_BINARY_DIR) + "/bin") + ":\"$PATH\" bash " + ShellQuote(script) + " 2>&1";
}

CommandResult RunGuideBlock(const std::string& block, const std::string& workDir) {
    return RunCommand(GuideBlockCommand(block, workDir));
}

} // namespace vela::test
