// The version-check client: the request it posts, and how each answer of the
// service becomes a TargetVerInfo or a failure code.
#include "app/VerUpdateTargetInfoFetcher.h"
#include "engine/core/Debug.h"
#include "tests/unit/verupdate/VerUpdateFixture.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using engine::ScriptedResponse;
using vela::TargetVerInfo;
using vela::VerUpdateType;

// Records what the two callbacks reported. The code starts at -1 because 0 is a real failure code,
// the one for a request that got no HTTP answer.
struct Result {
    int successes = 0;
    int failures = 0;
    TargetVerInfo info;
    int64_t code = -1;
    double at = -1; // when the callback ran, on the clock of the transport
    int calls() const { return successes + failures; }
};

class VersionCheckTest : public vela::test::VerUpdateTest {
protected:
    std::string Url() const { return std::string(kFetchUpdateURL) + "/ver/update"; }

    // Runs one version check to its end: it steps frames for up to 30 s until the first callback,
    // then 10 s more, so that a second callback would be counted. Both callbacks hold r by
    // reference, so the stepping has to be done before r is returned. The time is noted inside the
    // callback and is not shifted by the extra 10 s.
    Result Check() {
        Result r;
        vela::VerUpdateTargetInfoFetcher fetcher;
        fetcher.Fetch(vela::IVerUpdateTargetInfoFetcher::OnFetched([&r](const TargetVerInfo& info) {
                          ++r.successes;
                          r.info = info;
                          r.at = engine::Time::realtimeSinceStartup();
                      }),
                      vela::IVerUpdateTargetInfoFetcher::OnFetchFailure([&r](int64_t code) {
                          ++r.failures;
                          r.code = code;
                          r.at = engine::Time::realtimeSinceStartup();
                      }));
        EXPECT_EQ(r.calls(), 0) << "nothing is reported from within Fetch";
        RunUntil([&] { return r.calls() > 0; }, 30);
        RunSeconds(10);
        EXPECT_EQ(r.calls(), 1);
        return r;
    }
};

// What a readable answer gives.
struct Offer {
    VerUpdateType appUpdateType = VerUpdateType::None;
    std::optional<std::string> targetAppVersion;
    // A vector of pairs and not a map, so that comparing it also checks the order.
    std::vector<std::pair<int32_t, int32_t>> reward; // in order
    std::optional<std::string> appUpdateNotice;
    VerUpdateType resUpdateType = VerUpdateType::None;
    std::optional<std::string> targetResVersion;
    std::optional<std::string> targetManifestName;
    // -1 stands for no resource offer, as 0 could be a real checksum. The type is 64 bits wide
    // because a CRC-32 may reach 4294967295.
    int64_t crc = -1;
};

// Builds the expected result of a resource offer. Such an offer carries no type of its own in the
// answers, and is expected to come out as Force.
Offer Hot(std::string version, std::string name, int64_t crc) {
    Offer o;
    o.resUpdateType = VerUpdateType::Force;
    o.targetResVersion = std::move(version);
    o.targetManifestName = std::move(name);
    o.crc = crc;
    return o;
}

void ExpectOffer(const TargetVerInfo& info, const Offer& o) {
    EXPECT_EQ(info.appUpdateType, o.appUpdateType);
    EXPECT_EQ(info.targetAppVersion, o.targetAppVersion);
    std::vector<std::pair<int32_t, int32_t>> reward;
    // Copies the rewards in the dictionary's own iteration order, so a dictionary that sorted its
    // keys would fail the order case.
    for (const auto& [key, amount] : info.appUpdateRewardDict) reward.emplace_back(key, amount);
    EXPECT_EQ(reward, o.reward);
    EXPECT_EQ(info.appUpdateNotice, o.appUpdateNotice);
    EXPECT_EQ(info.resUpdateType, o.resUpdateType);
    EXPECT_EQ(info.targetResVersion, o.targetResVersion);
    EXPECT_EQ(info.targetManifestName, o.targetManifestName);
    EXPECT_EQ(info.targetMenifestCrc32, o.crc);
    // None of the answers holds a notice for resources, so this must stay unset, whatever else was
    // offered.
    EXPECT_FALSE(info.resUpdateNotice.has_value());
}

TEST_F(VersionCheckTest, ReadableAnswers) {
    Offer optionalApp;
    optionalApp.appUpdateType = VerUpdateType::Optional;
    optionalApp.targetAppVersion = "1.1.0";
    optionalApp.reward = {{1, 100}};
    optionalApp.appUpdateNotice = "n";
    Offer forcedApp = optionalApp;
    forcedApp.appUpdateType = VerUpdateType::Force;
    // Key 3 stands before key 1 to tell the service's order from a sorted one. The amount -10
    // shows that negative rewards are read as they are.
    forcedApp.reward = {{3, 30}, {1, -10}};
    Offer unknownType = optionalApp;
    // Only the type falls back to None; version, reward and notice of the same offer are still
    // expected to be filled in.
    unknownType.appUpdateType = VerUpdateType::None;
    // Starts from the resource offer and adds the app part. The reward stays empty, matching the
    // empty object in the body.
    Offer both = Hot("1.0.7", "m.txt", 305419896);
    both.appUpdateType = VerUpdateType::Force;
    both.targetAppVersion = "2.0.0";
    both.appUpdateNotice = "update";

    const std::string hot = R"({"hot_version":"1.0.7","md5_ver":"m.txt","md5_pro":"305419896"})";
    struct Case {
        const char* name;
        std::string body;
        Offer offer;
    } cases[] = {
        {"a resource offer", R"({"code":1000,"data":{"force":false,"hot":)" + hot + "}}", Hot("1.0.7", "m.txt", 305419896)},
        {"an optional app offer", R"({"code":1000,"data":{"force":{"update_version":"1.1.0","update_type":1,"reward":{"1":"100"},"notice_info":"n"},"hot":false}})", optionalApp},
        {"an update_type outside 0, 1, 2 offers no app update", R"({"code":1000,"data":{"force":{"update_version":"1.1.0","update_type":7,"reward":{"1":"100"},"notice_info":"n"},"hot":false}})", unknownType},
        {"rewards keep the service's order", R"({"data":{"force":{"update_version":"1.1.0","update_type":2,"reward":{"3":"30","1":"-10"},"notice_info":"n"},"hot":false}})", forcedApp},
        {"both offers", R"({"code":1000,"data":{"force":{"update_version":"2.0.0","update_type":2,"reward":{},"notice_info":"update"},"hot":)" + hot + "}}", both},
        {"only a code: nothing offered", R"({"code":1000})", Offer{}},
        {"PARAM_ERROR without data: nothing offered", R"({"code":1001})", Offer{}},
        {"data null", R"({"code":1000,"data":null})", Offer{}},
        {"data without its keys reads both offers as absent", R"({"code":1000,"data":{}})", Offer{}},
        {"offers null", R"({"data":{"force":null,"hot":null}})", Offer{}},
        {"an offer written as true is absent too", R"({"data":{"force":true,"hot":true}})", Offer{}},
        {"md5_pro as a JSON number", R"({"data":{"force":false,"hot":{"hot_version":"1.0.7","md5_ver":"m.txt","md5_pro":305419896}}})", Hot("1.0.7", "m.txt", 305419896)},
        {"a CRC with the top bit set", R"({"data":{"hot":{"hot_version":"1.0.7","md5_ver":"m.txt","md5_pro":"4294967295"}}})", Hot("1.0.7", "m.txt", 4294967295LL)},
        {"unknown keys are ignored", R"({"code":1000,"msg":"ok","extra":[1,{"a":2}],"data":{"force":false,"hot":{"hot_version":"1.0.7","md5_ver":"m.txt","md5_pro":"305419896","size":12},"other":1}})", Hot("1.0.7", "m.txt", 305419896)},
        {"a byte-order mark before the JSON", "\xEF\xBB\xBF" R"({"code":1000})", Offer{}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs again for each case, since it clears the scripted answers and fetches net anew;
        // Respond must therefore come after it. Running it on top of gtest's own SetUp works
        // because it begins by resetting the engine.
        SetUp();
        net->Respond(Url(), ScriptedResponse::Ok(c.body));
        Result r = Check();
        // Stops here on a failed check, because info would then hold only its defaults and the
        // comparison would report misleading differences.
        ASSERT_EQ(r.successes, 1) << "failed with " << r.code;
        ExpectOffer(r.info, c.offer);
        TearDown();
    }
}

TEST_F(VersionCheckTest, UnreadableAnswersFailWithStatus200AfterSayingWhy) {
    // A valid reward, shared with the update_type case below, so that the text in place of the
    // number is the only thing wrong there.
    const std::string reward = R"("reward":{"1":"100"})";
    struct Case {
        const char* name;
        std::string body;
    } cases[] = {
        {"not JSON", "<html>busy</html>"},
        {"empty", ""},
        {"truncated JSON", R"({"code":1000,"data":{"force":fal)"},
        {"a JSON array", "[]"},
        {"a JSON string", R"("ok")"},
        {"data is text", R"({"code":1000,"data":"none"})"},
        {"data is false", R"({"code":1000,"data":false})"},
        {"data is an array", R"({"code":1000,"data":[]})"},
        {"force without reward", R"({"data":{"force":{"update_version":"1.1.0","update_type":1,"notice_info":"n"},"hot":false}})"},
        {"force with a null reward", R"({"data":{"force":{"update_type":1,"reward":null},"hot":false}})"},
        {"a reward amount that is no integer", R"({"data":{"force":{"update_type":1,"reward":{"1":"lots"}},"hot":false}})"},
        {"a reward key that is no integer", R"({"data":{"force":{"update_type":1,"reward":{"gold":"100"}},"hot":false}})"},
        {"a reward amount beyond 32 bits", R"({"data":{"force":{"update_type":1,"reward":{"1":"4294967296"}},"hot":false}})"},
        {"two reward keys of one number", R"({"data":{"force":{"update_type":1,"reward":{"1":"10","01":"20"}},"hot":false}})"},
        {"md5_pro that is no integer", R"({"data":{"force":false,"hot":{"hot_version":"1.0.7","md5_ver":"m.txt","md5_pro":"12ab"}}})"},
        {"md5_pro missing", R"({"data":{"force":false,"hot":{"hot_version":"1.0.7","md5_ver":"m.txt"}}})"},
        {"hot is a number", R"({"data":{"force":false,"hot":5}})"},
        {"force is text", R"({"data":{"force":"no","hot":false}})"},
        {"code is text", R"({"code":"fine"})"},
        {"update_type is text", R"({"data":{"force":{"update_type":"one",)" + reward + R"(},"hot":false}})"},
        {"hot_version is an object", R"({"data":{"hot":{"hot_version":{},"md5_ver":"m.txt","md5_pro":"1"}}})"},
        {"an offer nested 100,000 deep", R"({"data":{"force":)" + std::string(100000, '[') + std::string(100000, ']') + "}}"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        net->Respond(Url(), ScriptedResponse::Ok(c.body));
        // A new capture for each case, made after SetUp, so that a message logged for an earlier
        // answer cannot satisfy the checks below.
        engine::LogCapture log;
        Result r = Check();
        EXPECT_EQ(r.failures, 1);
        // The request itself succeeded, so the code passed on is its HTTP status, 200, although
        // the result is a failure.
        EXPECT_EQ(r.code, 200);
        // The answer is quoted only up to its first 200 bytes. The nested case has a body of more
        // than 200,000 bytes, which is what the limit of 4096 on each logged line guards against.
        EXPECT_TRUE(log.Contains("responseStr: " + c.body.substr(0, 200)));
        EXPECT_TRUE(log.Contains(engine::LogType::Error, "the version-check answer cannot be read"));
        for (const std::string& line : log.Messages()) EXPECT_LT(line.size(), 4096u) << "the answer is quoted cut short";
        TearDown();
    }
}

// Any status other than 200 is reported as it is, even when the body would be readable: the 404
// and 201 cases carry the same JSON that succeeds with 200. Without an HTTP answer the code is 0,
// whether the connection failed or the time ran out. The late answer is due at 6 s, inside the
// extra 10 s that Check steps after the failure at 5 s, so reporting it as well would show up as a
// second call.
TEST_F(VersionCheckTest, FailedRequestsReportTheirCode) {
    struct Case {
        const char* name;
        ScriptedResponse answer;
        int64_t code;
        double at; // seconds after the request
    } cases[] = {
        {"404", ScriptedResponse::Status(404, R"({"code":1000})"), 404, 0},
        {"500", ScriptedResponse::Status(500, "oops"), 500, 0},
        {"201 is not 200", ScriptedResponse::Status(201, R"({"code":1000})"), 201, 0},
        {"no service", ScriptedResponse::Failure(), 0, 0},
        {"no answer within five seconds", ScriptedResponse::Ok(R"({"code":1000})").After(6), 0, 5},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        net->Respond(Url(), c.answer);
        Result r = Check();
        EXPECT_EQ(r.failures, 1);
        EXPECT_EQ(r.code, c.code);
        // Callbacks run on frame steps, so the time may be off by up to two frames, 0.2 s.
        EXPECT_NEAR(r.at, c.at, 2 * kDt);
        TearDown();
    }
}

TEST_F(VersionCheckTest, TheRequestIsCompactJsonOfTheFourKeys) {
    // Mixed case on purpose: the request must carry the channel in lower case, as googleplay_eu.
    vela::AppConfig::Instance()->channel = "GooglePlay_EU";
    net->Respond(Url(), ScriptedResponse::Ok(R"({"code":1000})"));
    Check();
    // Check keeps stepping for 10 s after the answer, so this also shows that a successful request
    // is not sent again.
    ASSERT_EQ(net->requests().size(), 1u);
    const auto& seen = net->requests()[0];
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.url, std::string(kFetchUpdateURL) + "/ver/update");
    EXPECT_EQ(seen.Header("Content-Type"), "application/json");
    EXPECT_EQ(seen.Header("Accept"), "application/json");
    // The body is compared as a whole text and not parsed, so the order of the keys and the lack
    // of spaces count too.
    EXPECT_EQ(seen.bodyText(), R"({"version":"1.0.0","gamechannel_id":"googleplay_eu","device_id":")" +
                                   engine::Application::deviceUniqueIdentifier() + R"(","lang":"en"})");
    EXPECT_EQ(seen.bodyText().find("routeKey"), std::string::npos);
}

TEST_F(VersionCheckTest, OfflineFailsAtOnceWithoutARequest) {
    // Set after SetUp, which made the network reachable; TearDown puts that back for the next
    // test.
    engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
    Result r;
    vela::VerUpdateTargetInfoFetcher fetcher;
    // Calls Fetch directly because Check expects no callback from within Fetch, while being
    // offline is reported before Fetch returns.
    fetcher.Fetch(vela::IVerUpdateTargetInfoFetcher::OnFetched([&r](const TargetVerInfo&) { ++r.successes; }),
                  vela::IVerUpdateTargetInfoFetcher::OnFetchFailure([&r](int64_t code) {
                      ++r.failures;
                      r.code = code;
                  }));
    EXPECT_EQ(r.failures, 1) << "reported from within Fetch";
    EXPECT_EQ(r.code, 0);
    // Gives a delayed second callback or a late request the time to appear before both are ruled
    // out.
    RunSeconds(10);
    EXPECT_EQ(r.calls(), 1);
    EXPECT_TRUE(net->requests().empty());
}

TEST_F(VersionCheckTest, TheAnswerArrivesAfterTheFetcherIsGone) {
    // The delay of one second makes sure the answer is still outstanding when the fetcher goes out
    // of scope below.
    net->Respond(Url(), ScriptedResponse::Ok(R"({"code":1000})").After(1));
    int successes = 0;
    {
        // The fetcher is destroyed at the end of this block, with no frame stepped yet. The
        // pending request must therefore keep the success callback alive by itself and not reach
        // it through the fetcher.
        vela::VerUpdateTargetInfoFetcher fetcher;
        fetcher.Fetch(vela::IVerUpdateTargetInfoFetcher::OnFetched([&](const TargetVerInfo&) { ++successes; }),
                      vela::IVerUpdateTargetInfoFetcher::OnFetchFailure());
    }
    RunSeconds(2);
    EXPECT_EQ(successes, 1);
}

} // namespace
