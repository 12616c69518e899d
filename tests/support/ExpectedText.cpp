/*
 * Compares a text with a file under the source root, or writes that file when the environment
 * variable is exactly "1". The texts are compared whole first and split into lines only after a
 * difference, to name the first line that differs. Failures go through ADD_FAILURE, so the calling
 * test carries on.
 */
#include "tests/support/ExpectedText.h"

#include "engine/core/File.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

namespace vela::test {

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

} // namespace

void ExpectMatchesExpectedFile(const std::string& actual, const std::string& relativePath) {
    const std::string path = std::string(VELA_SOURCE_DIR) + "/" + relativePath;
    if (const char* update = std::getenv("VELA_UPDATE_EXPECTED"); update && std::string(update) == "1") {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        engine::File::WriteAllText(path, actual);
        std::printf("expected file written: %s\n", relativePath.c_str());
        return;
    }
    if (!engine::File::Exists(path)) {
        ADD_FAILURE() << "no expected file " << relativePath << " (scripts/update-expected-ui.sh writes it)";
        return;
    }
    const std::string expected = engine::File::ReadAllText(path);
    if (expected == actual) return;
    auto want = Lines(expected), got = Lines(actual);
    size_t i = 0;
    while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
    ADD_FAILURE() << relativePath << " differs at line " << (i + 1) << "\n  expected: "
                  << (i < want.size() ? want[i] : "(end)") << "\n  actual:   " << (i < got.size() ? got[i] : "(end)")
                  << "\n(scripts/update-expected-ui.sh rewrites the expected files)";
}

} // namespace vela::test
