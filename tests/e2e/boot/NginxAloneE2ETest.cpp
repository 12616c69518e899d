// The player against nginx alone: the version check answered from the file
// respack publish writes, the files served beside it. The commands of the
// guide "Publish, roll back and serve versions" (docs/deploying-servers.md)
// are taken from the guide and run as written, so that it stays true.
#include "engine/core/File.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/Command.h"
#include "tests/support/Guide.h"
#include "tests/support/NginxServer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>
#include <sstream>
#include <csignal>
#include <sys/stat.h>
#include <thread>

namespace {

using vela::test::ChildProcess;
using vela::test::ShellQuote;

constexpr const char* kGuide = "docs/deploying-servers.md";
constexpr const char* kGuideSection = "## Publish, roll back and serve versions";
// The address as the guide's text spells it. WithServer searches for exactly this text, so a
// changed host or port in the guide must be changed here too, or the blocks would talk to port
// 8081 instead of the test's server.
constexpr const char* kGuideServer = "http://127.0.0.1:8081";

// gtest builds a new fixture object for each test, so a test gets its own folder, nginx and demo
// package. Within one test the player's data and cache folders persist, which makes a later
// Player() call a restart of an already installed app.
class NginxAloneE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        ::chmod(dir.path().c_str(), 0755); // nginx workers read the server root
        engine::Directory::CreateDirectory(dir.Sub("server"));
        // Created before the fixture script runs, because the script is given this server's port.
        nginx = std::make_unique<vela::test::NginxServer>(dir.Sub("nginx"), dir.Sub("server"));
        auto r = vela::test::RunCommand("bash " + ShellQuote(std::string(VELA_SOURCE_DIR) + "/scripts/demo-fixture.sh") + " " +
                                        ShellQuote(VELA_BINARY_DIR) + " " + ShellQuote(dir.path()) + " " +
                                        std::to_string(nginx->port()) + " 2>&1");
        // A fatal failure in SetUp ends it here and gtest skips the test body, so nothing below
        // works on a half-built package.
        ASSERT_EQ(r.exitCode, 0) << r.output;
        // The guide starts from an empty server root and a version check per channel.
        engine::Directory::Delete(dir.Sub("server"), true);
        // Put back under the same path, since nginx was given that path as its root above.
        engine::Directory::CreateDirectory(dir.Sub("server"));
        const std::string configPath = dir.Sub("package/Resources/AppConfig.asset");
        auto config = nlohmann::json::parse(engine::File::ReadAllText(configPath));
        // The channel is part of the address here: the player posts to /gp/ver/update, so nginx
        // can choose the answer by path alone, without reading the JSON body.
        config["data"]["fetchUpdateURL"] = nginx->Url("/gp");
        engine::File::WriteAllText(configPath, config.dump());

        engine::Directory::CreateDirectory(dir.Sub("keys"));
        // The guide's blocks run in the work folder, so the signing key is copied beneath it.
        engine::File::Copy(std::string(VELA_SOURCE_DIR) + "/config/dev-keys/hot-code-signing.key", dir.Sub("keys/hot-code-signing.key"),
                           true);
        guide = vela::test::GuideBlocks(kGuide, kGuideSection);
    }

    // Runs a block of the guide in the work folder, with the guide's server
    // address replaced by `url` (this test's nginx).
    vela::test::CommandResult RunGuide(std::string block, const std::string& url = "") {
        // An empty `url` means the fixture's nginx; the test that starts a server from the guide
        // passes its own address.
        block = WithServer(std::move(block), url.empty() ? nginx->Url("") : url);
        return vela::test::RunGuideBlock(block, dir.path());
    }
    static std::string WithServer(std::string block, const std::string& url) {
        // The search goes on behind the inserted text. Were it to restart at `at`, a `url` equal
        // to the guide's address would be found again without end.
        for (size_t at = block.find(kGuideServer); at != std::string::npos; at = block.find(kGuideServer, at + url.size()))
            block.replace(at, std::string(kGuideServer).size(), url);
        return block;
    }

    struct Run {
        int exitCode;
        std::string screen;
    };
    // Runs the player to its end and returns its exit code and output. The wait of 90 s leaves 30
    // s beyond the 60 given to --seconds.
    Run Player() {
        std::vector<std::string> args{"--package", dir.Sub("package"), "--data", dir.Sub("data/persistent"),
                                      "--cache", dir.Sub("data/cache"), "--seconds", "60"};
        ChildProcess player(vela::test::BuiltProgram("player"), args, dir.Sub("player.out"));
        int code = player.Wait(std::chrono::seconds(90));
        return {code, player.Output()};
    }
    std::string PlayerLog() { return engine::File::ReadAllText(dir.Sub("data/persistent/player.log")); }

    // The player's requests in nginx's access log that contain `text`.
    int PlayerRequests(const std::string& text) {
        std::istringstream log(nginx->AccessLog());
        int n = 0;
        // Both texts must be on the same line. The quote before VelaPlayer/ ties the match to the
        // start of the user-agent field, which leaves out requests made by curl. The count covers
        // the whole log so far, so callers compare it with an earlier total.
        for (std::string line; std::getline(log, line);)
            if (line.find(text) != std::string::npos && line.find("\"VelaPlayer/") != std::string::npos) ++n;
        return n;
    }

    // Members are destroyed in reverse order, so the nginx object goes before the folder that
    // holds its root.
    vela::test::TempDir dir;
    std::unique_ptr<vela::test::NginxServer> nginx;
    std::vector<std::string> guide;
};

TEST_F(NginxAloneE2ETest, GuidePublishesUpdatesAndRollsBackWithNginxAnsweringTheVersionCheck) {
    // Must be fatal: the steps are indexed below as guide[1] and guide[2].
    ASSERT_EQ(guide.size(), 3u) << "the guide's serve, publish and roll-back steps";

    auto published = RunGuide(guide[1]);
    ASSERT_EQ(published.exitCode, 0) << published.output;
    std::smatch md5Ver;
    // The match holds iterators into published.output, which must stay unchanged for as long as
    // md5Ver is read.
    ASSERT_TRUE(std::regex_search(published.output, md5Ver, std::regex("md5_ver: (\\S+)"))) << published.output;
    EXPECT_NE(published.output.find("\"hot_version\":\"1.0.1\""), std::string::npos) << published.output;
    // The manifest name that publish printed must be the one the version check hands out.
    EXPECT_NE(published.output.find("\"md5_ver\":\"" + md5Ver[1].str() + "\""), std::string::npos) << published.output;

    auto first = Player();
    ASSERT_EQ(first.exitCode, 0) << first.screen << nginx->ErrorLog();
    EXPECT_NE(PlayerLog().find("TheGame.Init: game version 1.0.1, res version 1.0.1"), std::string::npos) << PlayerLog();
    EXPECT_EQ(engine::File::ReadAllText(dir.Sub("data/persistent/MyRes/VersionedResManifest.txt")),
              engine::File::ReadAllText(dir.Sub("res/1.0.1/VersionedResManifest.txt")));
    // The text begins at the method, so the version check's POST is not counted. The total is kept
    // for comparison after the second start.
    const int files = PlayerRequests("\"GET /gp/");
    EXPECT_GT(files, 1) << nginx->AccessLog();
    EXPECT_EQ(PlayerRequests("\"POST /gp/ver/update HTTP/1.1\" 200 "), 1) << nginx->AccessLog();

    auto second = Player();
    ASSERT_EQ(second.exitCode, 0) << second.screen;
    // The log keeps growing, so an unchanged total means no new download, while the version check
    // below goes from 1 to 2.
    EXPECT_EQ(PlayerRequests("\"GET /gp/"), files) << "the second start downloads nothing: " << nginx->AccessLog();
    EXPECT_EQ(PlayerRequests("\"POST /gp/ver/update HTTP/1.1\" 200 "), 2) << nginx->AccessLog();

    auto rolledBack = RunGuide(guide[2]);
    ASSERT_EQ(rolledBack.exitCode, 0) << rolledBack.output;
    EXPECT_NE(rolledBack.output.find("\"hot_version\":\"1.0.2\""), std::string::npos) << rolledBack.output;
    auto third = Player();
    ASSERT_EQ(third.exitCode, 0) << third.screen;
    // A rollback raises the resource version instead of lowering it: the content of 1.0.0 comes
    // back labelled 1.0.2, hence the two different numbers.
    EXPECT_NE(PlayerLog().find("TheGame.Init: game version 1.0.0, res version 1.0.2"), std::string::npos) << PlayerLog();
}

TEST_F(NginxAloneE2ETest, NginxAnswersTheVersionCheckByteForByteAsTheDevServerAndNeverCachesIt) {
    engine::Directory::CreateDirectory(dir.Sub("server/_offers"));
    // Written before publishing, so that finding update_version 1.1.0 in the answer later shows
    // that publish kept the offer's force part.
    engine::File::WriteAllText(dir.Sub("server/_offers/gp.json"),
                               R"({"force": {"update_version": "1.1.0", "update_type": 1, "reward": {"1": "100"}, "notice_info": "n"}})");
    // at() throws when the guide has too few blocks, which gtest reports as a failure.
    auto published = RunGuide(guide.at(1));
    ASSERT_EQ(published.exitCode, 0) << published.output;

    ChildProcess devserver(vela::test::BuiltProgram("devserver"), {"--root", dir.Sub("server"), "--port-file", dir.Sub("port")},
                           dir.Sub("devserver.log"));
    const std::string port = vela::test::WaitForFileContent(dir.Sub("port"), std::chrono::seconds(10));
    ASSERT_FALSE(port.empty()) << devserver.Output();
    const std::string body = R"({"version":"1.0.0","gamechannel_id":"gp","device_id":"d","lang":"en"})";
    auto post = [&](const std::string& url) {
        // With -D - curl prints the headers ahead of the body, so one output serves both the
        // header checks and bodyOf.
        return vela::test::RunCommand("curl -s -S -D - -X POST -H 'Content-Type: application/json' -d " + ShellQuote(body) + " " +
                                      ShellQuote(url) + " 2>&1");
    };
    // std::stoi stops at the first non-digit, so a line end in the port file stays out of the URL.
    auto fromDev = post("http://127.0.0.1:" + std::to_string(std::stoi(port)) + "/ver/update");
    auto fromNginx = post(nginx->Url("/gp/ver/update"));
    ASSERT_EQ(fromDev.exitCode, 0) << fromDev.output;
    ASSERT_EQ(fromNginx.exitCode, 0) << fromNginx.output;
    auto bodyOf = [](const std::string& response) { return response.substr(response.find("\r\n\r\n") + 4); };
    EXPECT_EQ(bodyOf(fromNginx.output), bodyOf(fromDev.output));
    EXPECT_NE(bodyOf(fromNginx.output).find("\"update_version\":\"1.1.0\""), std::string::npos) << fromNginx.output;
    EXPECT_NE(fromNginx.output.find("HTTP/1.1 200"), std::string::npos) << fromNginx.output;
    EXPECT_NE(fromNginx.output.find("Cache-Control: no-store"), std::string::npos) << fromNginx.output;
    EXPECT_NE(fromNginx.output.find("Content-Type: application/json"), std::string::npos) << fromNginx.output;

    // The files under their versioned names are cached for good; the answer is reached only by POST,
    // and a channel with nothing published answers 404 (the app then starts with what it has).
    std::smatch md5Ver;
    ASSERT_TRUE(std::regex_search(published.output, md5Ver, std::regex("md5_ver: (\\S+)")));
    // `request` goes into the shell command unquoted, so it may hold several curl arguments but no
    // characters special to the shell.
    struct Case {
        std::string request;
        std::string expected;
    } cases[] = {
        {"-X GET " + nginx->Url("/gp/" + md5Ver[1].str()), "Cache-Control: public, max-age=31536000, immutable"},
        {"-X GET " + nginx->Url("/gp/ver/update"), "HTTP/1.1 403"},
        {"-X GET " + nginx->Url("/_answers/gp.json"), "HTTP/1.1 404"},
        {"-X POST -d x " + nginx->Url("/other/ver/update"), "HTTP/1.1 404"},
        {"-X POST -d " + std::string(5000, 'x') + " " + nginx->Url("/gp/ver/update"), "HTTP/1.1 413"},
    };
    for (const Case& c : cases) {
        // Cut to 80 characters to keep the 5000-byte body out of failure messages.
        SCOPED_TRACE(c.request.substr(0, 80));
        // The body is dropped and the headers are kept, so `expected` is matched against the
        // status line and headers. Without -f, curl does not treat a 4xx status as an error.
        auto r = vela::test::RunCommand("curl -s -S -D - -o /dev/null " + c.request + " 2>&1");
        EXPECT_NE(r.output.find(c.expected), std::string::npos) << r.output;
    }
}

TEST_F(NginxAloneE2ETest, GuideServesTheServerRootWithNginxUntilCtrlC) {
    // The guide's serve step on a port of this test's, in a process group of
    // its own as in a terminal, where Ctrl-C reaches the whole group.
    const std::string port = std::to_string(vela::test::FreeLoopbackPort());
    std::string serve = guide.at(0);
    // The leading space anchors the match on a separate argument. The replacement starts one
    // character later and covers the four digits: with port 40123, " 8081" becomes " 40123".
    const size_t at = serve.find(" 8081");
    ASSERT_NE(at, std::string::npos) << serve;
    serve.replace(at + 1, 4, port);
    // setsid keeps its process id when it is not already a group leader, so serving.pid() is also
    // the group's number, which the negative ids passed to kill rely on.
    ChildProcess serving("/usr/bin/setsid", {"bash", "-c", vela::test::GuideBlockCommand(serve, dir.path())}, dir.Sub("serve.out"));
    struct GroupKiller { // whatever happens, no nginx of this test outlives it
        int group;
        ~GroupKiller() { ::kill(-group, SIGKILL); }
    } killer{serving.pid()};
    const std::string url = "http://127.0.0.1:" + port;
    // Gives the HTTP status as text; curl writes 000 when no response came.
    auto status = [&] { return vela::test::RunCommand("curl -s -o /dev/null -w '%{http_code}' " + url + "/gp/none 2>&1").output; };
    // Nothing is published yet, so a 404 is the sign that nginx is up. 200 tries with 50 ms pauses
    // allow at least 10 s.
    for (int i = 0; i < 200 && status() != "404"; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(status(), "404") << serving.Output();

    // The fixture's own nginx is running as well, so `url` has to be passed for the block to check
    // the server started from the guide.
    auto published = RunGuide(guide.at(1), url);
    ASSERT_EQ(published.exitCode, 0) << published.output << serving.Output();
    EXPECT_NE(published.output.find("\"hot_version\":\"1.0.1\""), std::string::npos) << published.output;

    ::kill(-serving.pid(), SIGINT);
    // Ctrl-C must count as a normal end: the step exits with 0, not with a signal's status.
    EXPECT_EQ(serving.Wait(std::chrono::seconds(10)), 0) << serving.Output();
    EXPECT_EQ(status(), "000") << "nothing listens any more";
    // A named copy, because the match refers into the searched string and std::regex_search does
    // not accept a temporary one.
    const std::string output = serving.Output();
    std::smatch logs;
    ASSERT_TRUE(std::regex_search(output, logs, std::regex("\\(logs in (\\S+)\\)"))) << serving.Output();
    EXPECT_FALSE(engine::Directory::Exists(logs[1].str())) << "its folder is removed";
}

} // namespace
