#pragma once
// The commands of a guide in docs/, so that a test runs them as written and
// the guide stays true. A guide's commands are its ```sh blocks; they use
// $VELA (the source tree) and $BUILD (the build folder, tools in $BUILD/bin),
// which the guide tells the reader to set and the test sets to this build.
//
//   auto blocks = vela::test::GuideBlocks("docs/app-package.md", "## Make an app package");
//   auto r = vela::test::RunGuideBlock(blocks.at(0), dir.path());
#include "tests/support/Command.h"

#include <string>
#include <vector>

namespace vela::test {

// The ```sh blocks of `docFile` (relative to the source tree) in order, only
// those of the section under `heading` (up to the next "## " heading) when
// it is given. Empty when the file or the section is missing.
std::vector<std::string> GuideBlocks(const std::string& docFile, const std::string& heading = "");

// Runs `block` with bash (set -euo pipefail) in `workDir`, with VELA and BUILD
// set and $BUILD/bin first on the PATH; standard error goes with the output.
CommandResult RunGuideBlock(const std::string& block, const std::string& workDir);

// The same as a bash command line, for a block that a test runs in the background.
std::string GuideBlockCommand(const std::string& block, const std::string& workDir);

} // namespace vela::test
