/*
 * Sends events through AppDotEventCtrl::DotEvent and compares what arrives at its two
 * destinations: the plugin, seen in the journal as a name and a JSON text, and the analytics SDK,
 * seen as a list of typed parameters. Each test first calls StartSdks, which settles whether
 * analytics is ready and then forgets the calls of the start, so that the calls read afterwards
 * belong to the event. The event classes defined here list their fields in VisitFields, whose
 * order is also the expected order of the parameters.
 */
#include "app/AppDotEventCtrl.h"
#include "app/DotEvent_HotUpdateEnd.h"
#include "app/DotEvent_HotUpdateStart.h"
#include "app/SDKsInitializer.h"

#include "tests/unit/sdk/SdkFixture.h"

#include <cmath>
#include <ctime>
#include <limits>

namespace {

using engine::AnalyticsParameter;
using engine::AnalyticsSdk;
using engine::LogType;
using vela::AppDotEventCtrl;
using vela::DotEvent_HotUpdateEnd;
using vela::DotEvent_HotUpdateStart;
using vela::SDKsInitializer;

class AppDotEventCtrlTest : public vela::test::SdkFixture {
protected:
    // Starts the SDKs with the given outcome of the analytics dependency check.
    void StartSdks(engine::DependencyStatus status) {
        // The status has to be set before Init, which starts the check. The frame run here counts
        // in the tests: a frame count of 30 is this one plus 29 more.
        AnalyticsSdk::SetDependencyStatus(status);
        SDKsInitializer::GetInstance().Init();
        AnalyticsSdk::WaitForDependencyChecks();
        RunFrames(1);
        // The start itself makes SDK calls; without this a test that counts calls would count
        // those as well.
        engine::SdkCallLog::Clear();
        engine::JavaRuntime::ClearCalls();
    }

    // The journal's DotEvent lines as (event name, parsed JSON).
    static std::vector<std::pair<std::string, nlohmann::json>> DotEvents() {
        std::vector<std::pair<std::string, nlohmann::json>> out;
        for (const auto& line : Journal()) {
            // Other plugin calls share the journal. For a DotEvent the second argument is JSON
            // held as text, so it is parsed once more, and malformed text ends the test with an
            // exception.
            if (line["method"] != "DotEvent") continue;
            out.emplace_back(line["args"][0].get<std::string>(), nlohmann::json::parse(line["args"][1].get<std::string>()));
        }
        return out;
    }
};

TEST_F(AppDotEventCtrlTest, BeforeAnalyticsIsReadyAnEventReachesThePluginOnly) {
    StartSdks(engine::DependencyStatus::UnavailableOther);
    // Begun after the start, so that only the event's own warning is counted.
    engine::LogCapture log;
    AppDotEventCtrl::DotEvent(DotEvent_HotUpdateEnd(0));

    auto events = DotEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "Update_end");
    EXPECT_EQ(events[0].second["result"], 0);
    EXPECT_TRUE(AnalyticsSdk::loggedEvents().empty());
    const auto warnings = log.Messages(LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    // Finding the text at position 0 means that the warning begins with it.
    EXPECT_EQ(warnings[0].rfind("AppDotEvent: Update_end", 0), 0u) << warnings[0];
}

TEST_F(AppDotEventCtrlTest, OnceReadyAnEventReachesBothWithTheSameFields) {
    StartSdks(engine::DependencyStatus::Available);
    // With the frame of StartSdks this makes frame 30, at 1/60 + 29 * 0.1 = about 2.917 seconds.
    RunFrames(29, 0.1);
    engine::LogCapture log;
    // The clock is read on both sides of the call, so a second that ticks over in between doesn't
    // fail the test.
    const int64_t before = std::time(nullptr);
    AppDotEventCtrl::DotEvent(DotEvent_HotUpdateEnd(1));
    const int64_t after = std::time(nullptr);

    auto events = DotEvents();
    ASSERT_EQ(events.size(), 1u);
    const nlohmann::json& json = events[0].second;
    EXPECT_EQ(json.size(), 5u) << json.dump() << ": the four public fields and the name, no private field";
    EXPECT_EQ(json["eventName"], "Update_end");
    EXPECT_EQ(json["result"], 1);
    EXPECT_EQ(json["gameFrameCount"], 30);
    EXPECT_NEAR(json["gameRealtime"].get<double>(), 1.0 / 60.0 + 2.9, 1e-4);
    EXPECT_GE(json["sysTimestamp"].get<int64_t>(), before);
    EXPECT_LE(json["sysTimestamp"].get<int64_t>(), after);

    auto logged = AnalyticsSdk::loggedEvents();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].name, "Update_end");
    // One fewer than in the JSON, because the event name travels as the name of the logged event
    // and not as a parameter.
    ASSERT_EQ(logged[0].parameters.size(), 4u);
    // The event's own fields come first, then those of its base.
    EXPECT_EQ(logged[0].parameters[0], (AnalyticsParameter{"result", int64_t{1}}));
    EXPECT_EQ(logged[0].parameters[1].name, "gameRealtime");
    EXPECT_NEAR(std::get<double>(logged[0].parameters[1].value), json["gameRealtime"].get<double>(), 1e-6);
    EXPECT_EQ(logged[0].parameters[2], (AnalyticsParameter{"gameFrameCount", int64_t{30}}));
    // Compared with the JSON's value and not with the clock: both destinations must carry the same
    // time.
    EXPECT_EQ(logged[0].parameters[3], (AnalyticsParameter{"sysTimestamp", json["sysTimestamp"].get<int64_t>()}));
    EXPECT_FALSE(log.Contains(LogType::Warning, "AppDotEvent"));
}

TEST_F(AppDotEventCtrlTest, TheStartEventCarriesOnlyTheBaseFields) {
    StartSdks(engine::DependencyStatus::Available);
    AppDotEventCtrl::DotEvent(DotEvent_HotUpdateStart());
    auto events = DotEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "Update_start");
    EXPECT_FALSE(events[0].second.contains("result"));
    auto logged = AnalyticsSdk::loggedEvents();
    ASSERT_EQ(logged.size(), 1u);
    std::vector<std::string> names;
    for (const auto& p : logged[0].parameters) names.push_back(p.name);
    // The exact list also fixes the order and shows that no result field slips in.
    EXPECT_EQ(names, (std::vector<std::string>{"gameRealtime", "gameFrameCount", "sysTimestamp"}));
}

// An event with one field of every kind that FieldToParameter tells apart.
struct Reward {
    std::string item;
    int count = 0;
};
// Found by the JSON library through the type's namespace, so it has to stay beside Reward.
void to_json(nlohmann::json& j, const Reward& r) { j = {{"item", r.item}, {"count", r.count}}; }

class DotEvent_AllKinds : public vela::IAppDotEvent {
public:
    std::string eventName() const override { return "All_kinds"; }
    int8_t i8 = -8;
    uint16_t u16 = 65535;
    int32_t i32 = -32;
    // Above 2147483647, so passing it through a signed 32-bit number would change it.
    uint32_t u32 = 4000000000u;
    int64_t i64 = std::numeric_limits<int64_t>::min();
    // The two unsigned 64-bit fields take different ways: 64 fits a signed 64-bit number and stays
    // a number, the largest value doesn't and becomes text.
    uint64_t u64Small = 64;
    uint64_t u64Big = std::numeric_limits<uint64_t>::max();
    bool yes = true;
    bool no = false;
    // Has no exact binary form: widened to double it is about 0.1000000015. The parameter is
    // expected with that value, while the JSON has to read 0.1.
    float f32 = 0.1f;
    double f64 = 2.5;
    std::string text = "héllo";
    Reward reward{"gem", 3};

    // A new field needs a line here and, at the same place, one in the expected table of the test
    // below. The class derives directly from IAppDotEvent, so no time or frame fields are added.
    template <class Visitor>
    void VisitFields(Visitor&& visit) const {
        visit("i8", i8);
        visit("u16", u16);
        visit("i32", i32);
        visit("u32", u32);
        visit("i64", i64);
        visit("u64Small", u64Small);
        visit("u64Big", u64Big);
        visit("yes", yes);
        visit("no", no);
        visit("f32", f32);
        visit("f64", f64);
        visit("text", text);
        visit("reward", reward);
    }
};

TEST_F(AppDotEventCtrlTest, EachFieldKindBecomesItsParameterKind) {
    StartSdks(engine::DependencyStatus::Available);
    AppDotEventCtrl::DotEvent(DotEvent_AllKinds());
    auto logged = AnalyticsSdk::loggedEvents();
    ASSERT_EQ(logged.size(), 1u);
    // Rows follow the order of VisitFields. The text for reward has count before item, although
    // to_json names item first, because the JSON library sorts the keys of an object.
    const AnalyticsParameter expected[] = {
        {"i8", int64_t{-8}},
        {"u16", int64_t{65535}},
        {"i32", int64_t{-32}},
        {"u32", int64_t{4000000000}},
        {"i64", std::numeric_limits<int64_t>::min()},
        {"u64Small", int64_t{64}},
        {"u64Big", std::string("18446744073709551615")}, // beyond the signed range: kept exactly as text
        {"yes", int64_t{1}},
        {"no", int64_t{0}},
        {"f32", static_cast<double>(0.1f)},
        {"f64", 2.5},
        {"text", std::string("héllo")},
        {"reward", std::string(R"({"count":3,"item":"gem"})")},
    };
    ASSERT_EQ(logged[0].parameters.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(logged[0].parameters[i], expected[i]);
    }

    auto events = DotEvents();
    ASSERT_EQ(events.size(), 1u);
    const nlohmann::json& json = events[0].second;
    // The JSON keeps as a number what the parameter carries as text, and likewise true where the
    // parameter has 1.
    EXPECT_EQ(json["u64Big"].get<uint64_t>(), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(json["f32"].dump(), "0.1") << "a float is written in its shortest form";
    EXPECT_EQ(json["yes"], true);
    EXPECT_EQ(json["reward"], nlohmann::json::parse(R"({"item":"gem","count":3})")) << "nested, not as text";
    EXPECT_EQ(json["text"], "héllo");
}

// Has no VisitFields of its own, so DotEvent must cope with an event that lists nothing.
class DotEvent_NameOnly : public vela::IAppDotEvent {
public:
    std::string eventName() const override { return "Name_only"; }
};

TEST_F(AppDotEventCtrlTest, AnEventWithoutFieldsIsLoggedWithoutParameters) {
    StartSdks(engine::DependencyStatus::Available);
    AppDotEventCtrl::DotEvent(DotEvent_NameOnly());
    auto events = DotEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].second, nlohmann::json::parse(R"({"eventName":"Name_only"})"));
    auto calls = engine::SdkCallLog::calls();
    // StartSdks cleared the log, so LogEvent has to be the only SDK call, with the name as its
    // sole argument.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].operation, "LogEvent");
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"Name_only"}));
}

} // namespace
