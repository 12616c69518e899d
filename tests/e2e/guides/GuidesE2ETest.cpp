// The guides in docs/ run as written: each test takes the ```sh blocks of a
// guide and runs them in a folder of its own against this build's tools,
// then checks what the guide says they do.
#include "engine/core/File.h"

#include "tests/support/Command.h"
#include "tests/support/Guide.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>

namespace {

using vela::test::RunGuideBlock;

// Every guide below starts from the folder the app-package guide leaves.
class GuidesE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        // A module built by a guide links our libraries: it needs this build's sanitizers.
        ::setenv("CXXFLAGS", VELA_CONSUMER_FLAGS, 1);
        ::setenv("LDFLAGS", VELA_CONSUMER_FLAGS, 1);
        packageGuide = RunAll("docs/app-package.md");
    }

    // Runs every block of `docFile`, each to success; their outputs in order.
    std::vector<std::string> RunAll(const std::string& docFile) {
        std::vector<std::string> outputs;
        const auto blocks = vela::test::GuideBlocks(docFile);
        EXPECT_FALSE(blocks.empty()) << docFile;
        for (const std::string& block : blocks) {
            SCOPED_TRACE(docFile + ":\n" + block);
            auto r = RunGuideBlock(block, dir.path());
            EXPECT_EQ(r.exitCode, 0) << r.output;
            if (r.exitCode != 0) break;
            outputs.push_back(r.output);
        }
        return outputs;
    }

    std::string Log(const std::string& dataDir) { return engine::File::ReadAllText(dir.Sub(dataDir + "/player.log")); }

    vela::test::TempDir dir;
    std::vector<std::string> packageGuide;
};

TEST_F(GuidesE2ETest, AppPackageGuideMakesAPackageThatBootsIntoTheGameAsAFolderAndAsAZip) {
    ASSERT_EQ(packageGuide.size(), 5u) << "resources, AppConfig, version, run, zip";
    EXPECT_TRUE(engine::File::Exists(dir.Sub("package/MyRes/VersionedResManifest.txt")));
    const std::string entered = "TheGame.Init: game version 1.0.0, res version 1.0.0";
    EXPECT_NE(packageGuide[3].find(entered), std::string::npos) << packageGuide[3];
    EXPECT_NE(packageGuide[3].find("(the app quit)"), std::string::npos) << packageGuide[3];
    EXPECT_TRUE(engine::File::Exists(dir.Sub("package.zip")));
    EXPECT_NE(Log("zip-data/persistent").find(entered), std::string::npos) << Log("zip-data/persistent");
}

TEST_F(GuidesE2ETest, GameModuleGuideBuildsASignedModuleThePlayerLoadsAndRefusesOneSignedWithAnotherKey) {
    ASSERT_EQ(packageGuide.size(), 5u);
    const auto outputs = RunAll("docs/game-modules.md");
    ASSERT_EQ(outputs.size(), 6u) << "install, write, build, sign, run, refuse";
    EXPECT_TRUE(engine::File::Exists(dir.Sub("mygame/build/HotDlls/Game.dll.bytes")));
    EXPECT_NE(outputs[4].find("TheGame.Init: my game on resource version 1.0.1"), std::string::npos) << outputs[4];
    EXPECT_NE(outputs[5].find("player: the boot failed in TryLoadHotDlls: TryLoadHotDlls refused HotDlls/Excel.dll.bytes: "
                              "its signature HotDlls/Excel.dll.bytes.sig does not match the module"),
              std::string::npos)
        << outputs[5];
    EXPECT_NE(outputs[5].find("exit status 3"), std::string::npos) << outputs[5];
    EXPECT_EQ(Log("other-data/persistent").find("TheGame.Init"), std::string::npos) << "no module of that version ran";
}

// The options the player's help lists, and those of the guide's table.
std::set<std::string> Options(const std::string& text, const std::regex& option) {
    std::set<std::string> names;
    std::istringstream lines(text);
    std::smatch m;
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, m, option)) names.insert(m[1]);
    return names;
}

TEST_F(GuidesE2ETest, PlayerGuideListsTheOptionsOfItsHelpAndItsExitCodesHold) {
    ASSERT_EQ(packageGuide.size(), 5u);
    const std::string guide = engine::File::ReadAllText(std::string(VELA_SOURCE_DIR) + "/docs/player.md");
    auto help = RunGuideBlock("player --help", dir.path());
    ASSERT_EQ(help.exitCode, 0) << help.output;
    const auto helpOptions = Options(help.output, std::regex("^\\s+(?:-h,)?(--[a-z][a-z-]*)"));
    EXPECT_GT(helpOptions.size(), 10u) << help.output;
    EXPECT_EQ(Options(guide, std::regex("^\\| `(--[a-z][a-z-]*)")), helpOptions);

    // A line that ends with "# exit N" runs on its own and must end with N;
    // a block without such lines runs whole, to success.
    const std::regex expected("#\\s*exit (\\d+)\\s*$");
    int checked = 0;
    for (const std::string& block : vela::test::GuideBlocks("docs/player.md")) {
        if (!std::regex_search(block, expected)) {
            auto r = RunGuideBlock(block, dir.path());
            EXPECT_EQ(r.exitCode, 0) << block << r.output;
            continue;
        }
        std::istringstream lines(block);
        std::smatch m;
        for (std::string line; std::getline(lines, line);) {
            if (!std::regex_search(line, m, expected)) continue;
            SCOPED_TRACE(line);
            auto r = RunGuideBlock(line, dir.path());
            EXPECT_EQ(r.exitCode, std::stoi(m[1])) << r.output;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 5);
}

} // namespace
