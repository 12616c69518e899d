#pragma once
// Runs the built respack tool for tests, and lays out small authoring trees.
#include <string>
#include <vector>

namespace vela::test {

struct RespackResult {
    int exitCode = -1;
    std::string output; // stdout and stderr together
};

// Runs "respack <args>" and waits for it (at most a minute).
RespackResult RunRespack(const std::vector<std::string>& args, const std::string& logPath);

// The value after "<key>: " on a line of respack's output; empty when absent.
std::string RespackOutputValue(const std::string& output, const std::string& key);

// A description file for respack with the given bundles JSON (a JSON list).
void WriteDescription(const std::string& path, const std::string& channel, const std::string& resVersion,
                      const std::string& bundlesJson = "[]");

} // namespace vela::test
