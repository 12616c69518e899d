// VelaDebug as a debug build sees it: all five operations present.
#undef VELA_DEBUG_LOG
// Has to stand ahead of the include, because the header reads it to decide whether Log and
// LogWarning exist. The #undef before it drops a value set by the build, which would otherwise
// clash.
#define VELA_DEBUG_LOG 1
#include "framework/core/VelaDebug.h"

#include "engine/core/Debug.h"
#include "engine/core/Errors.h"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

using engine::LogCapture;
using engine::LogType;
using vela::LogFormatType;
using vela::VelaDebug;

// Times 255 the channels are 51, 178.5 and 127.5, which are written as 33, B2 and 80.
const engine::Color kAppColor(0.2f, 0.7f, 0.5f, 1);

// The third constructor argument, the join sign, shows in none of the expected lines because a
// single message has nothing to be joined to.
TEST(VelaDebug, LineLayouts) {
    struct Case {
        const char* name;
        VelaDebug debug;
        const char* expected;
    } cases[] = {
        {"tag only: no markup, no separator", VelaDebug("【App】"), "【App】hello"},
        {"colour given, default layout is still OnlyMsg", VelaDebug("T ", kAppColor), "T hello"},
        {"colour around all, default colour", VelaDebug("T", engine::Color(), ", ", LogFormatType::SurroundColorToAll),
         "<color=#FFFFFF>Thello</color>"},
        {"colour around the tag", VelaDebug("【App】", kAppColor, ", ", LogFormatType::SurroundColorToTag),
         "<color=#33B280>【App】</color>hello"},
        {"placeholders in tag and message are text", VelaDebug("{0}{1}"), "{0}{1}hello"},
        {"null tag is empty", VelaDebug(nullptr), "hello"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        c.debug.LogNecessary("hello");
        // Stops the test here on an empty capture, so that reading element 0 below stays in range.
        ASSERT_EQ(capture.Messages().size(), 1u);
        EXPECT_EQ(capture.Messages()[0], c.expected);
    }
}

TEST(VelaDebug, ColourIsRoundedHalfToEvenIn32BitFloats) {
    struct Case {
        engine::Color color;
        const char* hex;
    } cases[] = {
        {{1, 1, 1, 1}, "FFFFFF"},
        {{0.2f, 0.7f, 0.5f, 1}, "33B280"}, // 178.5f -> 178, 127.5f -> 128
        {{0, 0, 0, 0}, "000000"},          // alpha never written
        {{-0.5f, 2.0f, 0.00196078f, 1}, "00FF00"}, // limited to 0..255; 0.49999 -> 0
        {{1.5f / 255, 2.5f / 255, 1.0f / 255, 1}, "020201"}, // 1.5 -> 2, 2.5 -> 2
        {{0.1f, 0.3f, 0.9f, 1}, "1A4CE6"},                   // 25.5 -> 26, 76.5 -> 76, 229.5 -> 230
        {{std::nanf(""), 0.5f, 1, 1}, "0080FF"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(VelaDebug::ColorToHex(c.color), c.hex);
    }
}

TEST(VelaDebug, SeverityPerOperation) {
    VelaDebug debug("t");
    LogCapture capture;
    debug.Log("a");
    debug.LogNecessary("b");
    debug.LogWarning("c");
    debug.LogWarningNecessary("d");
    debug.LogError("e");
    auto entries = capture.entries();
    // The loop below indexes entries by the size of expected, so a shorter capture has to end the
    // test first.
    ASSERT_EQ(entries.size(), 5u);
    std::vector<std::pair<LogType, std::string>> expected{
        {LogType::Log, "ta"}, {LogType::Log, "tb"}, {LogType::Warning, "tc"},
        {LogType::Warning, "td"}, {LogType::Error, "te"}};
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].type, expected[i].first);
        EXPECT_EQ(entries[i].message, expected[i].second);
    }
}

// Every element is turned into text and joined with the constructor's third argument, or with a
// comma and a space by default. Null pointers and empty optionals become empty text but keep their
// place, so {1, nullptr, "x"} gives "1, , x".
TEST(VelaDebug, ListOverloadsJoinWithTheJoinSign) {
    LogCapture capture;
    VelaDebug plain("t:");
    plain.Log({1, nullptr, "x"});
    plain.LogError(std::vector<std::optional<std::string>>{"a", std::nullopt, "c"});
    VelaDebug spaced("【Http】", engine::Color(), " ", LogFormatType::SurroundColorToTag);
    spaced.LogWarning({std::string("http://h/p"), "{\"a\":1}"});
    // An empty list still writes a line, which then holds the tag alone.
    spaced.LogNecessary(std::vector<int>{});
    spaced.LogWarningNecessary({2.5, true, 'c'});
    EXPECT_EQ(capture.Messages(), (std::vector<std::string>{
                                      "t:1, , x",
                                      "t:a, , c",
                                      "<color=#FFFFFF>【Http】</color>http://h/p {\"a\":1}",
                                      "<color=#FFFFFF>【Http】</color>",
                                      "<color=#FFFFFF>【Http】</color>2.5 true c",
                                  }));
}

TEST(VelaDebug, SingleMessagesOfAnyType) {
    LogCapture capture;
    VelaDebug debug("");
    const char* none = nullptr;
    debug.Log(none);
    debug.Log(42);
    debug.Log(std::optional<int>());
    debug.Log(std::string_view("view"));
    EXPECT_EQ(capture.Messages(), (std::vector<std::string>{"", "42", "", "view"}));
}

TEST(VelaDebug, DisabledInstanceIsSilentOthersKeepWriting) {
    VelaDebug off("off");
    VelaDebug on("on");
    // The switch belongs to one instance and also covers the Necessary and error operations, so
    // none of the five calls on off below leaves a line.
    off.enabled(false);
    EXPECT_FALSE(off.enabled());
    EXPECT_TRUE(on.enabled());
    LogCapture capture;
    off.Log("1");
    off.LogNecessary({"2"});
    off.LogWarning("3");
    off.LogWarningNecessary("4");
    off.LogError(std::vector<int>{5});
    on.LogError("6");
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"on6"});
}

// The layout is checked when a line is written, not in the constructor. Building the logger with 4
// therefore succeeds, and both the single-message and the list form throw before anything reaches
// the log.
TEST(VelaDebug, UnknownLayoutThrowsAndWritesNothing) {
    VelaDebug debug("t", engine::Color(), ", ", static_cast<LogFormatType>(4));
    LogCapture capture;
    EXPECT_THROW(debug.LogError("x"), engine::NotImplementedException);
    EXPECT_THROW(debug.Log({1, 2}), engine::NotImplementedException);
    EXPECT_TRUE(capture.Messages().empty());
    // A disabled logger does not look at the layout at all.
    debug.enabled(false);
    EXPECT_NO_THROW(debug.LogError("x"));
}

TEST(VelaDebug, DebugBuildMacrosWriteAndEvaluateArguments) {
    VelaDebug debug("t");
    LogCapture capture;
    int evaluated = 0;
    VELA_LOG(debug, ++evaluated);
    // Braces do not shield a comma from the preprocessor, so the macro has to accept this list in
    // several pieces and pass it on whole.
    VELA_LOG_WARNING(debug, {++evaluated, 9});
    // Two increments in two calls: each macro evaluates its argument exactly once.
    EXPECT_EQ(evaluated, 2);
    auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].type, LogType::Log);
    EXPECT_EQ(entries[0].message, "t1");
    EXPECT_EQ(entries[1].type, LogType::Warning);
    EXPECT_EQ(entries[1].message, "t2, 9");
}

} // namespace
