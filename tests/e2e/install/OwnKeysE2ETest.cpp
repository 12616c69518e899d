// A game team's own keys, end to end. In a copy of the source tree as a fresh
// clone has it, docs/installing.md's commands run as written: respack built
// alone makes the keys and the build settings, and `make install SETTINGS=`
// builds and installs a release shell that carries them. The prefix moves and
// the starter game goes from it to a player updated from nginx, its versions
// signed with the team's key and encrypted with its cipher settings. A player
// of the development settings then refuses the team's version, so the run
// holds only with the keys the shell was built with.
//
// The release build takes minutes: `ctest --preset test` leaves this test out
// and `ctest --preset own-keys` runs it (CI runs it after the other tests).
// The build runs JOBS jobs (default 4).
#include "engine/core/File.h"
#include "tests/e2e/install/StarterGuide.h"
#include "tests/support/Command.h"
#include "tests/support/Guide.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using vela::test::RunCommand;
using vela::test::ShellQuote;

std::string Jobs() {
    const char* jobs = std::getenv("JOBS");
    return jobs != nullptr && *jobs != '\0' && std::string(jobs).find_first_not_of("0123456789") == std::string::npos ? jobs : "4";
}

TEST(OwnKeysE2ETest, AShellBuiltWithTheTeamsKeysShipsTheStarterGameAndADevelopmentPlayerRefusesItsVersions) {
    vela::test::TempDir dir;
    const std::string source = dir.Sub("source"), home = dir.Sub("home"), moved = dir.Sub("vela-mygame");
    engine::Directory::CreateDirectory(home);
    auto copy = RunCommand("mkdir " + ShellQuote(source) + " && tar -C " + ShellQuote(VELA_SOURCE_DIR) +
                           " --exclude=./build --exclude=./.git --exclude=__pycache__ -cf - . | tar -C " + ShellQuote(source) + " -xf - 2>&1");
    ASSERT_EQ(copy.exitCode, 0) << copy.output;

    const auto blocks = vela::test::GuideBlocks("docs/installing.md", "## Your own keys and build settings");
    ASSERT_EQ(blocks.size(), 1u) << "keys, then the shell built and installed with them";
    auto built = RunCommand("export HOME=" + ShellQuote(home) + " JOBS=" + Jobs() + " CMAKE_BUILD_PARALLEL_LEVEL=" + Jobs() + "; " +
                            vela::test::GuideBlockCommand(blocks[0], source));
    ASSERT_EQ(built.exitCode, 0) << blocks[0] << "\n" << built.output;
    const std::string keys = home + "/mygame-keys";
    ASSERT_TRUE(engine::File::Exists(keys + "/hot-code-signing.key"));
    EXPECT_EQ(std::filesystem::status(keys + "/build-settings.json").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_EQ(RunCommand("mv " + ShellQuote(home + "/vela-mygame") + " " + ShellQuote(moved)).exitCode, 0);
    // The private key is in no file of the prefix (the build took the public half alone).
    auto leaked = RunCommand("grep -rlF \"$(cat " + ShellQuote(keys + "/hot-code-signing.key") + ")\" " + ShellQuote(moved) + " 2>&1");
    EXPECT_EQ(leaked.exitCode, 1) << leaked.output;

    // The development build's prefix: its player trusts the development key and cipher settings.
    const std::string dev = dir.Sub("vela-dev");
    auto devInstall = RunCommand("cmake --install " + ShellQuote(VELA_BINARY_DIR) + " --prefix " + ShellQuote(dev) + " > /dev/null 2>&1");
    ASSERT_EQ(devInstall.exitCode, 0) << devInstall.output;

    vela::test::RunStarterGuide(dir, {
        .prefix = moved,
        .signingKey = keys + "/hot-code-signing.key",
        .consumerFlags = "", // the installed libraries are the release build's, without sanitizers
        .alsoHidden = {source},
        .whileServed =
            [&](const std::string& work, const std::string& port) {
                // The same game at 1.0.0 in a package of the development build, signed
                // with the development key; nginx offers the team's 1.0.2.
                const std::string devKey = std::string(VELA_SOURCE_DIR) + "/config/dev-keys/hot-code-signing.key";
                auto player = RunCommand(
                    "cd " + ShellQuote(work) + " && mkdir dev-package && cp -r " + ShellQuote(dev + "/share/vela/package/Resources") +
                    " dev-package/ && sed s/@PORT@/" + port + "/g mygame/AppConfig.asset.in > dev-package/Resources/AppConfig.asset && " +
                    ShellQuote(dev + "/bin/respack") + " build --desc mygame/desc.json --tree mygame/res --out res-dev/1.0.0 --signing-key " +
                    ShellQuote(devKey) + " > /dev/null && " + ShellQuote(dev + "/bin/respack") +
                    " install --version res-dev/1.0.0 --package dev-package > /dev/null && " + ShellQuote(dev + "/bin/player") +
                    " --package dev-package --data dev-data/persistent --cache dev-data/cache --input mygame/hello.input > /dev/null 2>&1;"
                    " s=$?; cat dev-data/persistent/player.log; exit $s");
                EXPECT_EQ(player.exitCode, 0) << player.output;
                EXPECT_NE(player.output.find("the target version manifest is refused, its signature does not match"), std::string::npos)
                    << player.output;
                EXPECT_NE(player.output.find("Starter: TheGame.Init on resource version 1.0.0"), std::string::npos) << player.output;
                EXPECT_EQ(player.output.find("on resource version 1.0.2"), std::string::npos) << player.output;
            },
    });
}

} // namespace
