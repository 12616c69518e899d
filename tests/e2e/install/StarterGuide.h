#pragma once
// What the tests of an installed prefix share: commands run with the source
// and build trees out of sight, and the starter's README (sdk/starter) run
// block by block from a prefix that moved after its install.
//
//   vela::test::RunStarterGuide(dir, {.prefix = moved, .signingKey = key});
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"

#include <functional>
#include <string>
#include <vector>

namespace vela::test {

// Runs `command` (standard error with the output) in a private mount
// namespace where the source tree, the build tree and `alsoHidden` read as
// empty folders, so that nothing it does can reach back into them. Where no
// such namespace can be made (not root), it runs with them in sight.
CommandResult RunWithoutTheTrees(const std::string& command, const std::vector<std::string>& alsoHidden = {});

struct StarterRun {
    std::string prefix;        // the moved prefix whose tools and player the README uses
    std::string signingKey;    // the private key whose public half the prefix's player trusts
    std::string consumerFlags; // compiler and linker flags of the module (the prefix's sanitizers)
    std::vector<std::string> alsoHidden;
    // Called after the second update while nginx still serves 1.0.1 and 1.0.2,
    // with the README's work folder and the port.
    std::function<void(const std::string& work, const std::string& port)> whileServed;
};

// Runs the README's blocks in `dir`/work and checks what the README says they
// do: the game enters on 1.0.1 from nginx, the scripted click lands, the UI
// dump shows the panel and the list, and the next start takes 1.0.2.
void RunStarterGuide(const TempDir& dir, const StarterRun& run);

} // namespace vela::test
