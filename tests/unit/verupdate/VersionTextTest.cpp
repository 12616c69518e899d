/*
 * Pins how version texts are ordered and which are malformed, and how CurVerInfo picks a resource
 * version when none is set.
 */
#include "framework/verupdate/CurVerInfo.h"
#include "framework/verupdate/VersionText.h"

#include "engine/core/Errors.h"

#include <gtest/gtest.h>

namespace {

using vela::VersionText;

// Components compare as numbers, so 1.10.0 is above 1.9.9 and 01.2 equals 1.2. If one text runs
// out first it is the lower, even when the rest is zero: 1.2 is below 1.2.0.
TEST(VersionText, ComparesComponentByComponentWithShorterTextsBelow) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"1.2", "1.2.0", -1},      {"1.2.0", "1.2.0.0", -1}, {"1.2", "1.2.0.0", -1},
        {"1.10.0", "1.9.9", 1},    {"2.0", "1.99.99", 1},    {"1.0.5", "1.0.5", 0},
        {"1.0.6", "1.0.5", 1},     {"0.0", "0.0", 0},        {"1.2.3.4", "1.2.3.5", -1},
        {"4294967295.0", "4294967294.9", 1}, {"01.2", "1.2", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        int got = VersionText::Compare(c.a, c.b);
        // Only the sign of the result counts, so it is reduced to -1, 0 or 1; swapping the
        // arguments must flip it.
        EXPECT_EQ((got > 0) - (got < 0), c.expected);
        int back = VersionText::Compare(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.expected);
    }
}

TEST(VersionText, MalformedTextIsAnErrorWhenCompared) {
    // Two to four components are allowed, and 4294967296 is one more than the largest accepted
    // value.
    const char* bad[] = {"", "1", "1.2.3.4.5", "1.a", "1.-2", "-1.2", "1..2", "1.2.", ".1.2",
                         "1. 2", "1.4294967296", "v1.2", "1.2\n"};
    for (const char* text : bad) {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        EXPECT_FALSE(VersionText::IsValid(text));
        EXPECT_THROW(VersionText::Compare(text, "1.0"), engine::FormatException);
        EXPECT_THROW(VersionText::Compare("1.0", text), engine::FormatException);
    }
}

TEST(CurVerInfo, NonNullResVersionFallsBackToTheAppVersionWithDotZero) {
    vela::CurVerInfo info;
    info.curAppVersion = "1.2.3";
    EXPECT_EQ(info.curNonNullResVersion(), "1.2.3.0");
    // An empty version counts as unset.
    info.curResVersion = "";
    EXPECT_EQ(info.curNonNullResVersion(), "1.2.3.0");
    info.curResVersion = "1.0.7";
    EXPECT_EQ(info.curNonNullResVersion(), "1.0.7") << "recomputed on every read";
}

} // namespace
