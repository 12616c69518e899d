// The sample game's talk with its lobby after entering: the real player, the
// devserver and the gameserver (or a hostile peer of the test's own).
#include "engine/core/File.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Command.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <iostream>
#include <thread>

namespace {

using vela::test::ChildProcess;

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
        long ignored = 0;
        return Player(ignored);
    }
    // The same, and the player's peak resident memory in KiB.
    std::pair<int, std::string> Player(long& peakKiB) {
        ChildProcess player(vela::test::BuiltProgram("player"),
                            {"--package", dir.Sub("package"), "--data", dir.Sub("data/persistent"), "--cache", dir.Sub("data/cache"),
                             "--seconds", "60"},
                            dir.Sub("player.out"));
        const int code = player.Wait(std::chrono::seconds(90));
        peakKiB = player.maxResidentKiB();
        const std::string out = player.Output();
        const size_t last = out.rfind("player: ended after");
        if (last != std::string::npos) std::cout << out.substr(last, out.find('\n', last) - last) << "\n";
        const std::string log = dir.Sub("data/persistent/player.log");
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

// A lobby that floods the game with welcomes as fast as it can, while it
// reads what the game sends, against one that never answers. The flood holds
// the talk open, so both end by the talk's time-out; the flood must cost no
// more memory than a few of the connection's bounds (an unbounded hand-off
// took hundreds of MiB per 20 MiB sent, and the time-out never fired).
TEST_F(LobbyE2ETest, AFloodingLobbyCostsBoundedMemoryAndTheTalkStillTimesOut) {
    // A few MiB over the silent talk's peak; the sanitizers' own memory is in both.
    constexpr long kMarginKiB = 48 * 1024;
    // The most the flood sends; far more than the game takes in the talk's time.
    constexpr size_t kFloodBytes = 64u << 20;
    long silentPeakKiB = 0;
    for (bool flood : {false, true}) {
        SCOPED_TRACE(flood ? "flood" : "silent");
        engine::Directory::Delete(dir.Sub("data"), true);
        vela::test::LoopbackPeer peer;
        std::thread reader, writer;
        Pack("127.0.0.1:" + std::to_string(peer.port()));
        std::thread lobby([&] {
            if (!peer.Accept(60)) return;
            if (flood) {
                writer = std::thread([&] {
                    std::vector<uint8_t> batch;
                    const std::string welcome = "welcome;flood";
                    while (batch.size() < (1u << 20)) {
                        batch.insert(batch.end(), {0, 0, 0, static_cast<uint8_t>(welcome.size())});
                        batch.insert(batch.end(), welcome.begin(), welcome.end());
                    }
                    try {
                        for (size_t sent = 0; sent < kFloodBytes; sent += batch.size()) peer.WriteAll(batch);
                    } catch (const std::exception&) {
                        // The game closed the connection.
                    }
                });
            }
            peer.ReadToEnd(60);
        });
        long peakKiB = 0;
        auto [code, log] = Player(peakKiB);
        lobby.join();
        if (writer.joinable()) writer.join();
        EXPECT_EQ(code, 0) << log;
        EXPECT_NE(log.find("TheGame: lobby talk ended: no answer in time"), std::string::npos) << log.substr(0, 4000);
        EXPECT_NE(log.find("TheGame: quitting"), std::string::npos);
        ASSERT_GT(peakKiB, 0);
        std::cout << (flood ? "flood" : "silent") << " talk: peak resident memory " << peakKiB / 1024 << " MiB\n";
        if (!flood) silentPeakKiB = peakKiB;
        else EXPECT_LT(peakKiB, silentPeakKiB + kMarginKiB) << "KiB at the peak, against a silent talk's " << silentPeakKiB;
    }
}

} // namespace
