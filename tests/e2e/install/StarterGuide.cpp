#include "tests/e2e/install/StarterGuide.h"

#include "engine/core/File.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Guide.h"
#include "tests/support/NginxServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

namespace vela::test {

namespace {

// The commands that mount empty folders over the trees and `alsoHidden` in a
// private mount namespace, then leave them (the test's working folder may be
// in the build tree); empty where the namespace cannot be made.
std::string HideTheTrees(const std::vector<std::string>& alsoHidden) {
    static const bool canHide =
        RunCommand("d=$(mktemp -d) && unshare -m sh -c \"mount -t tmpfs tmpfs $d\" 2>/dev/null; s=$?; rmdir \"$d\"; exit $s").exitCode == 0;
    if (!canHide) return "";
    std::string hide = "mount -t tmpfs tmpfs " + ShellQuote(VELA_SOURCE_DIR);
    const std::string source = std::string(VELA_SOURCE_DIR) + "/";
    if (std::string(VELA_BINARY_DIR).rfind(source, 0) != 0) hide += " && mount -t tmpfs tmpfs " + ShellQuote(VELA_BINARY_DIR);
    for (const std::string& path : alsoHidden) hide += " && mount -t tmpfs tmpfs " + ShellQuote(path);
    return hide + " && cd / && ";
}

} // namespace

CommandResult RunWithoutTheTrees(const std::string& command, const std::vector<std::string>& alsoHidden) {
    const std::string hide = HideTheTrees(alsoHidden);
    if (hide.empty()) return RunCommand(command + " 2>&1");
    return RunCommand("unshare -m sh -c " + ShellQuote(hide + command) + " 2>&1");
}

void RunStarterGuide(const TempDir& dir, const StarterRun& starter) {
    const std::string work = dir.Sub("work");
    engine::Directory::CreateDirectory(work);
    // nginx started by root serves as an unprivileged user, who must be able to read the server root.
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
    const std::string port = std::to_string(FreeLoopbackPort());

    const auto blocks = GuideBlocks("sdk/starter/README.md");
    ASSERT_EQ(blocks.size(), 6u) << "build, package, versions, serve, update, update again";
    int scripts = 0;
    // A block as the README's reader runs it: in the work folder, the prefix's tools first on the PATH.
    auto command = [&](const std::string& block) {
        const std::string script = work + "/.step-" + std::to_string(++scripts) + ".sh";
        engine::File::WriteAllText(script, "set -euo pipefail\n" + block);
        return "cd " + ShellQuote(work) + " && VELA_PREFIX=" + ShellQuote(starter.prefix) + " SIGNING_KEY=" + ShellQuote(starter.signingKey) +
               " PORT=" + port + " CXXFLAGS=" + ShellQuote(starter.consumerFlags) + " LDFLAGS=" + ShellQuote(starter.consumerFlags) +
               " PATH=" + ShellQuote(starter.prefix + "/bin") + ":\"$PATH\" bash " + ShellQuote(script);
    };
    auto run = [&](size_t index) {
        SCOPED_TRACE(blocks[index]);
        auto r = RunWithoutTheTrees(command(blocks[index]), starter.alsoHidden);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return r;
    };
    for (size_t i = 0; i < 3; ++i)
        if (run(i).exitCode != 0) return;
    EXPECT_TRUE(engine::File::Exists(work + "/mygame/res/Assets/Prefabs/UIPanelStart.prefab"));

    // nginx in a process group of its own, stopped with it whatever happens.
    const std::string hide = HideTheTrees(starter.alsoHidden);
    std::vector<std::string> serve{"sh", "-c", hide + command(blocks[3])};
    if (!hide.empty()) serve.insert(serve.begin(), {"unshare", "-m"});
    ChildProcess serving("/usr/bin/setsid", serve, dir.Sub("serve.out"));
    struct GroupKiller {
        int group;
        ~GroupKiller() { ::kill(-group, SIGKILL); }
    } killer{serving.pid()};
    auto status = [&] {
        return RunCommand("curl -s -o /dev/null -w '%{http_code}' http://127.0.0.1:" + port + "/gp/none 2>&1").output;
    };
    for (int i = 0; i < 200 && status() != "404"; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(status(), "404") << serving.Output();

    auto first = run(4);
    EXPECT_NE(first.output.find("Starter: TheGame.Init on resource version 1.0.1"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("Starter: hello clicked"), std::string::npos) << first.output;
    std::string dump;
    if (engine::Directory::Exists(work + "/ui"))
        for (const auto& entry : std::filesystem::directory_iterator(work + "/ui")) dump = engine::File::ReadAllText(entry.path().string());
    for (const char* shown : {"UICanvas/UIPanelStart/Title", "| Hello, player", "| Item 1\n", "| Item 2\n"})
        EXPECT_NE(dump.find(shown), std::string::npos) << shown << " in\n" << dump;
    EXPECT_EQ(dump.find("UIPanelLaunch"), std::string::npos) << "the launch panel is closed";

    auto second = run(5);
    EXPECT_NE(second.output.find("Starter: TheGame.Init on resource version 1.0.2"), std::string::npos) << second.output;

    if (starter.whileServed) starter.whileServed(work, port);
}

} // namespace vela::test
