#include "engine/core/File.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <thread>

namespace {

using vela::test::ChildProcess;

class DevServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Directory::CreateDirectory(dir.Sub("root/dev"));
        engine::Directory::CreateDirectory(dir.Sub("root/_offers"));
        engine::File::WriteAllText(dir.Sub("root/dev/abc.bundle"), "bundle bytes");
        engine::File::WriteAllText(dir.Sub("secret.txt"), "outside the root");
        StartServer({}, "server");
    }

    // (Re)starts the server with `extra` arguments, its log and port file named `name`.
    void StartServer(std::vector<std::string> extra, const std::string& name) {
        std::vector<std::string> args{"--root", dir.Sub("root"), "--port-file", dir.Sub(name + ".port")};
        args.insert(args.end(), extra.begin(), extra.end());
        server = std::make_unique<ChildProcess>(vela::test::BuiltProgram("devserver"), args, dir.Sub(name + ".log"));
        std::string port = vela::test::WaitForFileContent(dir.Sub(name + ".port"), std::chrono::seconds(10));
        ASSERT_FALSE(port.empty()) << server->Output();
        portNumber = std::stoi(port);
        client = std::make_unique<httplib::Client>("127.0.0.1", portNumber);
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. Without an
    // answer it returns JSON null, on which a caller's lookups yield further nulls, so the
    // comparisons fail instead of crashing.
    nlohmann::json Check(const std::string& channel) {
        nlohmann::json req = {{"version", "1.0.0"}, {"gamechannel_id", channel}, {"device_id", "d"}, {"lang", "en"}};
        auto res = client->Post("/ver/update", req.dump(), "application/json");
        EXPECT_TRUE(res);
        if (!res) return nullptr;
        EXPECT_EQ(res->status, 200);
        return nlohmann::json::parse(res->body);
    }

    // Waits for `text` in the server's log; false after ten seconds.
    bool LogShows(const std::string& text) {
        // 200 rounds of 50 ms make up the ten seconds. Each round asks for the output afresh, so a
        // line written in the meantime is found.
        for (int i = 0; i < 200; ++i) {
            if (server->Output().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Members are destroyed in reverse order: the client first, then the server's process object,
    // and last the directory that holds its root and log.
    vela::test::TempDir dir;
    int portNumber = 0;
    std::unique_ptr<ChildProcess> server;
    std::unique_ptr<httplib::Client> client;
};

TEST_F(DevServerTest, OffersFollowTheChannelFileAndItsChanges) {
    // No offer file exists yet, and that still counts as a successful answer, code 1000 with both
    // offers false.
    EXPECT_EQ(Check("dev"), nlohmann::json::parse(R"({"code":1000,"data":{"force":false,"hot":false}})"));
    engine::File::WriteAllText(dir.Sub("root/_offers/dev.json"),
                               R"({"hot":{"hot_version":"1.0.1","md5_ver":"m.txt","md5_pro":"305419896"}})");
    auto answer = Check("dev");
    EXPECT_EQ(answer["data"]["hot"]["md5_ver"], "m.txt");
    EXPECT_EQ(answer["data"]["force"], false);
    engine::File::WriteAllText(dir.Sub("root/_offers/dev.json"), R"({"fault":{"status":500,"body":"down"}})");
    // Posts directly because Check expects status 200, while the fault entry makes the server
    // answer 500.
    auto res = client->Post("/ver/update", R"({"gamechannel_id":"dev"})", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    // The fault file is still in place, but a body that is not JSON names no channel, so the
    // answer is error code 1001 and not the fault's text.
    auto bad = client->Post("/ver/update", "not json", "application/json");
    ASSERT_TRUE(bad);
    EXPECT_EQ(nlohmann::json::parse(bad->body)["code"], 1001);
}

TEST_F(DevServerTest, ServesPublishedFilesAndNothingOutsideTheRoot) {
    auto ok = client->Get("/dev/abc.bundle");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(ok->body, "bundle bytes");
    // In the second path %2F decodes to a slash, so it climbs from root/dev to secret.txt only
    // once decoded.
    for (const char* path : {"/dev/missing", "/dev/..%2F..%2Fsecret.txt", "/_offers/dev.json", "/dev/.hidden", "/../secret.txt"}) {
        SCOPED_TRACE(path);
        auto res = client->Get(path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404);
    }
    // The process is ended before its log is read, so the request line must be there by then. The
    // 12 in it is the length of "bundle bytes".
    server->Kill(SIGTERM);
    EXPECT_EQ(server->Wait(std::chrono::seconds(10)), 0);
    EXPECT_NE(server->Output().find("GET /dev/abc.bundle 200 12"), std::string::npos) << server->Output();
}

// The log line counts the body bytes sent, not the file's size: a range
// sends its part; a request path is escaped before it reaches the log.
TEST_F(DevServerTest, TheLogCountsTheBytesSentAndEscapesThePath) {
    auto ranged = client->Get("/dev/abc.bundle", {{"Range", "bytes=7-"}});
    ASSERT_TRUE(ranged);
    EXPECT_EQ(ranged->status, 206);
    EXPECT_EQ(ranged->body, "bytes");
    auto odd = client->Get("/dev/a%1b%5b2J");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->status, 404);
    // A request's line is written after its answer: waited for, not raced.
    EXPECT_TRUE(LogShows("GET /dev/abc.bundle 206 5\n")) << server->Output();
    EXPECT_TRUE(LogShows("GET /dev/a\\x1b[2J 404 ")) << server->Output();
    EXPECT_EQ(server->Output().find('\x1b'), std::string::npos) << "no control byte reaches the log";
}

TEST_F(DevServerTest, ADamagedOfferFileIsNamedInTheLogWithWhereItBreaks) {
    engine::File::WriteAllText(dir.Sub("root/_offers/dev.json"), "{\"hot\": {\"hot_version\": \"1.0.1\",\n  \"md5_ver\": }");
    auto res = client->Post("/ver/update", R"({"gamechannel_id":"dev"})", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    EXPECT_TRUE(LogShows("devserver: damaged offer file " + dir.Sub("root/_offers/dev.json") + ": parse error at line 2, column "))
        << server->Output();
}

TEST_F(DevServerTest, APortInUseIsRefusedWithTheReason) {
    // The fixture's server still holds this port, so the second one must give up by itself with
    // exit code 1.
    ChildProcess second(vela::test::BuiltProgram("devserver"), {"--root", dir.Sub("root"), "--port", std::to_string(portNumber)},
                        dir.Sub("second.log"));
    EXPECT_EQ(second.Wait(std::chrono::seconds(10)), 1) << second.Output();
    EXPECT_NE(second.Output().find("devserver: cannot listen on 127.0.0.1:" + std::to_string(portNumber) + ": Address already in use"),
              std::string::npos)
        << second.Output();
}

TEST_F(DevServerTest, ASignalStopsItAtOnceDespiteIdleKeepAliveClients) {
    // A client that keeps its connection open, as players do between requests.
    ASSERT_TRUE(client->Get("/dev/abc.bundle"));
    client->set_keep_alive(true);
    ASSERT_TRUE(client->Get("/dev/abc.bundle"));
    ASSERT_TRUE(LogShows("GET /dev/abc.bundle 200 12\nGET /dev/abc.bundle 200 12"));
    server->Kill(SIGINT);
    // Far less than the keep-alive time-out (75 s) the idle connection would hold it for.
    EXPECT_EQ(server->Wait(std::chrono::seconds(10)), 0);
    EXPECT_NE(server->Output().find("devserver: stopping (Interrupt)\ndevserver: stopped"), std::string::npos) << server->Output();
    EXPECT_EQ(server->Output().find("in flight"), std::string::npos) << server->Output();
}

// The stop signals below come while a download is in flight on the server:
// the client has its first bytes and reads the rest only once the server says
// it is waiting. An idle keep-alive client is connected too; it holds nothing.
class DevServerStopTest : public DevServerTest {
protected:
    // Downloads /dev/big.bundle; `onFirstBytes` runs when its first bytes arrive.
    httplib::Result Download(std::string& body, const std::function<void()>& onFirstBytes) {
        httplib::Client idle("127.0.0.1", portNumber);
        idle.set_keep_alive(true);
        EXPECT_TRUE(idle.Get("/dev/abc.bundle"));
        EXPECT_TRUE(LogShows("GET /dev/abc.bundle 200 12")) << "the connection is idle from here";
        return client->Get("/dev/big.bundle", [&](const char* data, size_t length) {
            if (body.empty()) {
                server->Kill(SIGINT);
                EXPECT_TRUE(LogShows("devserver: stopping (Interrupt)\ndevserver: waiting for 1 request in flight")) << server->Output();
                onFirstBytes();
            }
            body.append(data, length);
            return true;
        });
    }
};

TEST_F(DevServerStopTest, ASignalWaitsForTheDownloadInFlightToEnd) {
    // Far more than the socket buffers hold, sent at full speed: the server
    // cannot finish before the client reads on.
    const size_t size = 32 << 20;
    engine::File::WriteAllText(dir.Sub("root/dev/big.bundle"), std::string(size, 'x'));
    std::string body;
    auto res = Download(body, [&] {
        auto late = httplib::Client("127.0.0.1", portNumber).Get("/dev/abc.bundle");
        ASSERT_TRUE(late);
        EXPECT_EQ(late->status, 503) << "a stopping server takes no new requests";
    });
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(body.size(), size);
    EXPECT_EQ(server->Wait(std::chrono::seconds(10)), 0);
    EXPECT_NE(server->Output().find("GET /dev/big.bundle 200 " + std::to_string(size) + "\ndevserver: stopped"), std::string::npos)
        << server->Output();
}

TEST_F(DevServerStopTest, ASecondSignalStopsItAtOnceWhileADownloadIsInFlight) {
    engine::File::WriteAllText(dir.Sub("root/dev/big.bundle"), std::string(1 << 20, 'x'));
    StartServer({"--file-rate", "1000"}, "slow"); // some seventeen minutes for the download
    std::string body;
    auto res = Download(body, [&] { server->Kill(SIGINT); });
    EXPECT_FALSE(res) << "the download is cut";
    EXPECT_EQ(server->Wait(std::chrono::seconds(10)), 0);
    EXPECT_NE(server->Output().find("devserver: stopped (forced by a second signal)"), std::string::npos) << server->Output();
}

} // namespace
