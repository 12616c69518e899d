// `cmake --install` of this build into a temporary prefix, then what a game
// team does with it: a module and a program built against the installed
// package alone, the module loaded as the shell loads modules; the installed
// tools run after the prefix has moved; pkg-config finds the libraries.
#include "engine/core/File.h"
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using vela::test::RunCommand;
using vela::test::ShellQuote;

TEST(InstallE2ETest, AModuleBuiltAgainstTheInstalledPackageLoadsAndTheToolsRunFromAMovedPrefix) {
    vela::test::TempDir dir;
    const std::string prefix = dir.Sub("prefix");
    auto install = RunCommand("cmake --install " + ShellQuote(VELA_BINARY_DIR) + " --prefix " + ShellQuote(prefix) + " 2>&1");
    ASSERT_EQ(install.exitCode, 0) << install.output;
    for (const char* path : {"lib/libvela_engine.so.1", "lib/libvela_framework.so.1", "lib/libvela_app.so.1",
                             "include/vela/engine/core/Engine.h", "include/vela/framework/net/TcpSock.h",
                             "lib/cmake/Vela/VelaConfig.cmake", "lib/pkgconfig/vela.pc", "bin/player", "bin/respack",
                             "share/vela/package/Resources"}) {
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
        auto help = RunCommand(ShellQuote(moved + "/bin/" + tool) + " --help 2>&1");
        EXPECT_EQ(help.exitCode, 0) << help.output;
        EXPECT_NE(help.output.find("usage"), std::string::npos) << help.output;
    }

    auto pc = RunCommand("PKG_CONFIG_PATH=" + ShellQuote(moved + "/lib/pkgconfig") + " pkg-config --cflags --libs vela 2>&1");
    EXPECT_EQ(pc.exitCode, 0) << pc.output;
    EXPECT_NE(pc.output.find("-lvela_engine"), std::string::npos) << pc.output;
    EXPECT_NE(pc.output.find(moved + "/lib/pkgconfig/../../include/vela"), std::string::npos) << pc.output;
}

} // namespace
