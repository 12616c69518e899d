// The sample game's talk with its lobby after entering: the real player, the
// devserver and the gameserver (or a hostile peer of the test's own).
#include "engine/core/File.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Command.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using vela::test::ChildProcess;

// Runs the real player against a devserver and a lobby on the loopback address, then judges the
// game by its exit code and log lines. The fixture starts the devserver, Pack hands its port and
// the lobby's address to the demo script, and Player runs the game on the package under the same
// temporary directory. A test must know the lobby's port before it packs, and pack before it
// plays. The second test swaps the gameserver for a closed port or a peer that sends a bad
// message.
class LobbyE2ETest : public ::testing::Test {
protected:
    // The devserver reports its port through a file, so the fixture waits up to ten seconds for
    // that file. An empty result fails here, and gtest then skips the test body.
    void SetUp() override {
        engine::Directory::CreateDirectory(dir.Sub("server"));
        devserver = std::make_unique<ChildProcess>(vela::test::BuiltProgram("devserver"),
                                                   std::vector<std::string>{"--root", dir.Sub("server"), "--port-file", dir.Sub("port")},
                                                   dir.Sub("devserver.log"));
        const std::string port = vela::test::WaitForFileContent(dir.Sub("port"), std::chrono::seconds(10));
        ASSERT_FALSE(port.empty()) << devserver->Output();
        devPort = std::stoi(port);
    }

    void Pack(const std::string& gameServer) {
        const std::string p = std::to_string(devPort);
        auto r = vela::test::RunCommand("bash " + vela::test::ShellQuote(std::string(VELA_SOURCE_DIR) + "/scripts/demo-fixture.sh") + " " +
                                        vela::test::ShellQuote(VELA_BINARY_DIR) + " " + vela::test::ShellQuote(dir.path()) + " " + p +
                                        " " + p + " " + vela::test::ShellQuote(gameServer) + " 2>&1");
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }

    // Runs the player to its end; the exit code and its player.log.
    std::pair<int, std::string> Player() {
        // The wait of 90 seconds outlasts the 60 given to the player, which leaves it time to end
        // by itself.
        ChildProcess player(vela::test::BuiltProgram("player"),
                            {"--package", dir.Sub("package"), "--data", dir.Sub("data/persistent"), "--cache", dir.Sub("data/cache"),
                             "--seconds", "60"},
                            dir.Sub("player.out"));
        const int code = player.Wait(std::chrono::seconds(90));
        const std::string log = dir.Sub("data/persistent/player.log");
        // A player that ends before it creates its log still leaves something to read: its
        // captured output is returned instead.
        return {code, engine::File::Exists(log) ? engine::File::ReadAllText(log) : player.Output()};
    }

    // Declared before the devserver and so destroyed after it: the process object goes first, then
    // the directory with its root, port file and log.
    vela::test::TempDir dir;
    std::unique_ptr<ChildProcess> devserver;
    int devPort = 0;
};

TEST_F(LobbyE2ETest, TheGameLogsInEchoesAChatLineAndQuits) {
    ChildProcess lobby(vela::test::BuiltProgram("gameserver"), {"--port-file", dir.Sub("game-port")}, dir.Sub("gameserver.log"));
    const std::string port = vela::test::WaitForFileContent(dir.Sub("game-port"), std::chrono::seconds(10));
    ASSERT_FALSE(port.empty()) << lobby.Output();
    Pack("127.0.0.1:" + std::to_string(std::stoi(port)));
    auto [code, log] = Player();
    EXPECT_EQ(code, 0) << log;
    // The lobby answers the login with the resource version the player runs: the updated one.
    EXPECT_NE(log.find("TheGame: lobby says \"welcome;1.0.1\""), std::string::npos) << log;
    EXPECT_NE(log.find("TheGame: lobby says \"chat;hello from the sample game\""), std::string::npos) << log;
    EXPECT_NE(log.find("TheGame: lobby talk ended: chat echoed"), std::string::npos) << log;
    // These two checks read the gameserver's output, so the login is confirmed from the receiving
    // side too.
    EXPECT_NE(lobby.Output().find("recv 127.0.0.1:"), std::string::npos) << lobby.Output();
    EXPECT_NE(lobby.Output().find("login;3;"), std::string::npos) << lobby.Output();
}

TEST_F(LobbyE2ETest, ALobbyThatIsAwayOrHostileEndsTheTalkAndTheGameGoesOn) {
    struct Case {
        const char* name;
        const char* expected;
    };
    // The second expected number is the peer's four 0xff bytes read as an unsigned 32-bit length;
    // it is the same in either byte order.
    for (const Case& c : {Case{"refused", "TheGame: lobby talk ended: TcpSock connect"},
                          Case{"oversized message", "TheGame: lobby talk ended: the server sent a message of 4294967295 bytes"}}) {
        SCOPED_TRACE(c.name);
        // Each case starts without the persistent data and cache of the one before, so an earlier
        // player.log cannot satisfy its checks.
        engine::Directory::Delete(dir.Sub("data"), true);
        vela::test::LoopbackPeer peer;
        std::thread hostile;
        const bool refuse = std::string(c.name) == "refused";
        const int port = refuse ? vela::test::ClosedLoopbackPort() : peer.port();
        if (!refuse) {
            // Player() blocks until the game ends, so the peer has to accept and answer on a
            // thread of its own.
            hostile = std::thread([&peer] {
                if (!peer.Accept(60)) return;
                // Only one byte follows the announced length, so the talk has to end on the length
                // itself and not on a complete message.
                peer.WriteAll({0xff, 0xff, 0xff, 0xff, 'x'});
                peer.ReadToEnd(10);
            });
        }
        Pack("127.0.0.1:" + std::to_string(port));
        auto [code, log] = Player();
        // The thread uses peer by reference and must finish before peer leaves scope. In the
        // refused case no thread was started, hence the joinable test.
        if (hostile.joinable()) hostile.join();
        EXPECT_EQ(code, 0) << log;
        EXPECT_NE(log.find(c.expected), std::string::npos) << log;
        EXPECT_NE(log.find("TheGame: quitting"), std::string::npos) << log;
    }
}

} // namespace
