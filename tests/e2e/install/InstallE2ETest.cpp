// `cmake --install` of this build into a temporary prefix, then what a game
// team does with it: a module and a program built against the installed
// package alone, the module loaded as the shell loads modules; the installed
// tools run after the prefix has moved, with the source and build trees out
// of sight; pkg-config finds the libraries.
#include "engine/core/File.h"
#include "tests/e2e/install/StarterGuide.h"
#include "tests/support/Command.h"
#include "tests/support/RespackRunner.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using vela::test::RunCommand;
using vela::test::RunWithoutTheTrees;
using vela::test::ShellQuote;

TEST(InstallE2ETest, AModuleBuiltAgainstTheInstalledPackageLoadsAndTheToolsRunFromAMovedPrefix) {
    vela::test::TempDir dir;
    const std::string prefix = dir.Sub("prefix");
    auto install = RunCommand("cmake --install " + ShellQuote(VELA_BINARY_DIR) + " --prefix " + ShellQuote(prefix) + " 2>&1");
    ASSERT_EQ(install.exitCode, 0) << install.output;
    for (const char* path : {"lib/libvela_engine.so.1", "lib/libvela_framework.so.1", "lib/libvela_app.so.1",
                             "include/vela/engine/core/Engine.h", "include/vela/framework/net/TcpSock.h",
                             "include/vela/engine/platform/ModuleAbi.h", "lib/cmake/Vela/VelaConfig.cmake",
                             "lib/pkgconfig/vela.pc", "bin/player", "bin/respack", "share/vela/package/Resources",
                             "share/vela/package/Resources/AOTDlls/App.dll.bytes", "share/vela/package/tools/template_nodes.py",
                             "share/vela/nginx/serve-resources.sh", "share/vela/nginx/resource-server.conf"}) {
        EXPECT_TRUE(engine::File::Exists(prefix + "/" + path) || engine::Directory::Exists(prefix + "/" + path)) << path;
    }

    // The prefix moves before anything uses it: nothing may point back into it by absolute path.
    const std::string moved = dir.Sub("moved");
    ASSERT_EQ(RunCommand("mv " + ShellQuote(prefix) + " " + ShellQuote(moved)).exitCode, 0);

    const std::string build = dir.Sub("consumer-build");
    auto configure = RunCommand("cmake -S " + ShellQuote(std::string(VELA_SOURCE_DIR) + "/tests/e2e/install/consumer") + " -B " +
                                ShellQuote(build) + " -DCMAKE_PREFIX_PATH=" + ShellQuote(moved) +
                                " -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=" + ShellQuote(VELA_CONSUMER_FLAGS) +
                                " -DCMAKE_EXE_LINKER_FLAGS=" + ShellQuote(VELA_CONSUMER_FLAGS) +
                                " -DCMAKE_MODULE_LINKER_FLAGS=" + ShellQuote(VELA_CONSUMER_FLAGS) + " 2>&1");
    ASSERT_EQ(configure.exitCode, 0) << configure.output;
    auto compile = RunCommand("cmake --build " + ShellQuote(build) + " -j4 2>&1");
    ASSERT_EQ(compile.exitCode, 0) << compile.output;

    auto load = RunCommand(ShellQuote(build + "/load_module") + " " + ShellQuote(build + "/HotDlls/Hello.dll.bytes") + " 2>&1");
    EXPECT_EQ(load.exitCode, 0) << load.output;
    EXPECT_NE(load.output.find("hello from Hello, built against the installed package"), std::string::npos) << load.output;

    for (const char* tool : {"player", "respack", "devserver", "bundlelist", "gameserver"}) {
        SCOPED_TRACE(tool);
        auto help = RunWithoutTheTrees(ShellQuote(moved + "/bin/" + tool) + " --help");
        EXPECT_EQ(help.exitCode, 0) << help.output;
        EXPECT_NE(help.output.find("usage"), std::string::npos) << help.output;
    }

    // The tools at work from the moved prefix alone: own keys and settings, a
    // version built with the settings respack carries and one with the own,
    // a bundle listed, the template builder imported, the nginx helper's checks.
    const std::string bin = moved + "/bin/";
    engine::Directory::CreateDirectory(dir.Sub("tree/RawFiles/Txts"));
    engine::Directory::CreateDirectory(dir.Sub("tree/Assets/UI"));
    engine::File::WriteAllText(dir.Sub("tree/RawFiles/Txts/Hello.txt"), "hello");
    engine::File::WriteAllText(dir.Sub("tree/Assets/UI/Notes.txt"), "notes");
    vela::test::WriteDescription(dir.Sub("desc.json"), "gp", "1.0.1", R"([{"name": "UI"}])");
    const std::string respack = ShellQuote(bin + "respack");
    const std::string common = " --desc " + ShellQuote(dir.Sub("desc.json")) + " --tree " + ShellQuote(dir.Sub("tree"));
    struct Step {
        const char* what;
        std::string command;
        const char* expected;
    } steps[] = {
        {"own keys and settings",
         respack + " keygen --out " + ShellQuote(dir.Sub("keys")) + " --settings " + ShellQuote(dir.Sub("own-settings.json")),
         "build settings: "},
        {"a version with the settings respack carries", respack + " build" + common + " --out " + ShellQuote(dir.Sub("v-built-in")),
         "built resource version 1.0.1"},
        {"a version with the own settings and key",
         respack + " build" + common + " --out " + ShellQuote(dir.Sub("v-own")) + " --settings " + ShellQuote(dir.Sub("own-settings.json")) +
             " --signing-key " + ShellQuote(dir.Sub("keys/hot-code-signing.key")),
         "built resource version 1.0.1"},
        {"published", respack + " publish --version " + ShellQuote(dir.Sub("v-own")) + " --server-root " + ShellQuote(dir.Sub("www")),
         "md5_ver: "},
        {"a bundle listed", ShellQuote(bin + "bundlelist") + " " + ShellQuote(dir.Sub("v-own")) + "/*.vbundle", "Notes.txt"},
        {"the template builder", "python3 -c " + ShellQuote("import sys; sys.path.insert(0, '" + moved +
                                                              "/share/vela/package/tools'); import template_nodes as t; "
                                                              "print('panel', t.PANEL_WINDOW, t.panel('P', {}, [], [])['root']['name'])"),
         "panel 2 P"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        auto run = RunWithoutTheTrees(step.command);
        EXPECT_EQ(run.exitCode, 0) << step.command << "\n" << run.output;
        EXPECT_NE(run.output.find(step.expected), std::string::npos) << run.output;
    }
    auto badPort = RunWithoutTheTrees(ShellQuote(moved + "/share/vela/nginx/serve-resources.sh") + " " + ShellQuote(dir.Sub("www")) + " 99999");
    EXPECT_EQ(badPort.exitCode, 2) << badPort.output;
    EXPECT_NE(badPort.output.find("the port must be a number from 1 to 65535"), std::string::npos) << badPort.output;

    // A package made of the installed shell resources boots through the shell's
    // own steps (the metadata images are there) up to the game's modules, which
    // this one does not have.
    ASSERT_EQ(RunCommand("mkdir " + ShellQuote(dir.Sub("package")) + " && cp -r " + ShellQuote(moved + "/share/vela/package/Resources") +
                         " " + ShellQuote(dir.Sub("package/"))).exitCode,
              0);
    engine::File::WriteAllText(dir.Sub("package/Resources/AppConfig.asset"), R"({"type": "AppConfig", "data": {"channel": "gp",
        "channelName": "GooglePlay", "packageName": "com.example.mygame", "appDownloadURL": "https://example.com/download",
        "appVersion": "1.0.0", "appVerCode": 1, "useHotCodeRuntime": true, "allowAppUpdate": true, "resUseMode": 1,
        "builtInResType": 2, "fetchUpdateURL": "http://127.0.0.1:9/gp", "resUpdateURL": "http://127.0.0.1:9"}})");
    auto laid = RunWithoutTheTrees(respack + " install --version " + ShellQuote(dir.Sub("v-built-in")) + " --package " + ShellQuote(dir.Sub("package")));
    ASSERT_EQ(laid.exitCode, 0) << laid.output;
    auto boot = RunWithoutTheTrees(ShellQuote(bin + "player") + " --package " + ShellQuote(dir.Sub("package")) + " --data " +
                                   ShellQuote(dir.Sub("data/persistent")) + " --cache " + ShellQuote(dir.Sub("data/cache")) +
                                   " --offline 2>&1 >/dev/null");
    EXPECT_EQ(boot.exitCode, 3) << boot.output;
    // stderr alone: the one line the player promises for a failed boot.
    EXPECT_EQ(boot.output.rfind("player: the boot failed in TryLoadHotDlls: ", 0), 0u) << boot.output;
    EXPECT_EQ(std::count(boot.output.begin(), boot.output.end(), '\n'), 1) << boot.output;

    auto pc = RunCommand("PKG_CONFIG_PATH=" + ShellQuote(moved + "/lib/pkgconfig") + " pkg-config --cflags --libs vela 2>&1");
    EXPECT_EQ(pc.exitCode, 0) << pc.output;
    EXPECT_NE(pc.output.find("-lvela_engine"), std::string::npos) << pc.output;
    EXPECT_NE(pc.output.find(moved + "/lib/pkgconfig/../../include/vela"), std::string::npos) << pc.output;
}

// What the starter's README tells a game team to do, block by block, from a
// prefix that moved after its install, with the source and build trees out of
// sight: a one-module game with one panel and a list built against the
// prefix, version 1.0.0 in the package, 1.0.1 and 1.0.2 published and served by
// nginx alone, the player updating twice and clicking the panel's button.
TEST(StarterE2ETest, TheStarterGameBuildsPublishesAndUpdatesFromAMovedPrefixAlone) {
    vela::test::TempDir dir;
    const std::string prefix = dir.Sub("prefix"), moved = dir.Sub("vela");
    auto install = RunCommand("cmake --install " + ShellQuote(VELA_BINARY_DIR) + " --prefix " + ShellQuote(prefix) + " > /dev/null 2>&1 && mv " +
                              ShellQuote(prefix) + " " + ShellQuote(moved));
    ASSERT_EQ(install.exitCode, 0) << install.output;
    EXPECT_EQ(engine::File::ReadAllText(moved + "/share/vela/starter/README.md"),
              engine::File::ReadAllText(std::string(VELA_SOURCE_DIR) + "/sdk/starter/README.md"));
    // The key the player of this build trusts, standing in for a game's own
    // (the source tree is hidden while the README runs; the own keys' run is OwnKeysE2ETest).
    engine::Directory::CreateDirectory(dir.Sub("keys"));
    engine::File::Copy(std::string(VELA_SOURCE_DIR) + "/config/dev-keys/hot-code-signing.key", dir.Sub("keys/signing.key"), true);
    vela::test::RunStarterGuide(dir, {.prefix = moved, .signingKey = dir.Sub("keys/signing.key"), .consumerFlags = VELA_CONSUMER_FLAGS, .alsoHidden = {}, .whileServed = {}});
}

} // namespace
