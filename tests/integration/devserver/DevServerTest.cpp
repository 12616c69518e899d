#include "engine/core/File.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

namespace {

using vela::test::ChildProcess;

class DevServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Directory::CreateDirectory(dir.Sub("root/dev"));
        engine::Directory::CreateDirectory(dir.Sub("root/_offers"));
        engine::File::WriteAllText(dir.Sub("root/dev/abc.bundle"), "bundle bytes");
        engine::File::WriteAllText(dir.Sub("secret.txt"), "outside the root");
        server = std::make_unique<ChildProcess>(vela::test::BuiltProgram("devserver"),
                                                std::vector<std::string>{"--root", dir.Sub("root"), "--port-file", dir.Sub("port")},
                                                dir.Sub("server.log"));
        std::string port = vela::test::WaitForFileContent(dir.Sub("port"), std::chrono::seconds(10));
        ASSERT_FALSE(port.empty()) << server->Output();
        client = std::make_unique<httplib::Client>("127.0.0.1", std::stoi(port));
    }

    nlohmann::json Check(const std::string& channel) {
        nlohmann::json req = {{"version", "1.0.0"}, {"gamechannel_id", channel}, {"device_id", "d"}, {"lang", "en"}};
        auto res = client->Post("/ver/update", req.dump(), "application/json");
        EXPECT_TRUE(res);
        if (!res) return nullptr;
        EXPECT_EQ(res->status, 200);
        return nlohmann::json::parse(res->body);
    }

    vela::test::TempDir dir;
    std::unique_ptr<ChildProcess> server;
    std::unique_ptr<httplib::Client> client;
};

TEST_F(DevServerTest, OffersFollowTheChannelFileAndItsChanges) {
    EXPECT_EQ(Check("dev"), nlohmann::json::parse(R"({"code":1000,"data":{"force":false,"hot":false}})"));
    engine::File::WriteAllText(dir.Sub("root/_offers/dev.json"),
                               R"({"hot":{"hot_version":"1.0.1","md5_ver":"m.txt","md5_pro":"305419896"}})");
    auto answer = Check("dev");
    EXPECT_EQ(answer["data"]["hot"]["md5_ver"], "m.txt");
    EXPECT_EQ(answer["data"]["force"], false);
    engine::File::WriteAllText(dir.Sub("root/_offers/dev.json"), R"({"fault":{"status":500,"body":"down"}})");
    auto res = client->Post("/ver/update", R"({"gamechannel_id":"dev"})", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    auto bad = client->Post("/ver/update", "not json", "application/json");
    ASSERT_TRUE(bad);
    EXPECT_EQ(nlohmann::json::parse(bad->body)["code"], 1001);
}

TEST_F(DevServerTest, ServesPublishedFilesAndNothingOutsideTheRoot) {
    auto ok = client->Get("/dev/abc.bundle");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(ok->body, "bundle bytes");
    for (const char* path : {"/dev/missing", "/dev/..%2F..%2Fsecret.txt", "/_offers/dev.json", "/dev/.hidden", "/../secret.txt"}) {
        SCOPED_TRACE(path);
        auto res = client->Get(path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404);
    }
    server->Kill(SIGTERM);
    EXPECT_EQ(server->Wait(std::chrono::seconds(10)), 0);
    EXPECT_NE(server->Output().find("GET /dev/abc.bundle 200 12"), std::string::npos) << server->Output();
}

} // namespace
