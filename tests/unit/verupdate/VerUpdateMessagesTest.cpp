/*
 * Pins the exact text of the version-check request, the refusal to write the answer's data, and
 * which decimal texts the integer parsers accept.
 */
#include "app/VerUpdateMessages.h"

#include "engine/core/Errors.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

TEST(VerUpdateMessages, RequestIsCompactWithItsFourKeysInOrderAndNullForMissing) {
    vela::VerUpdate_C2S c2s;
    c2s.version = "1.0.0";
    c2s.gamechannel_id = "gp";
    c2s.lang = "en";
    EXPECT_EQ(c2s.ToJson(), R"({"version":"1.0.0","gamechannel_id":"gp","device_id":null,"lang":"en"})");
    // A field left unset is written as null instead of being dropped; once set, the quotes inside
    // its value must come out escaped.
    c2s.device_id = "id \"with\" quotes";
    EXPECT_EQ(c2s.ToJson(),
              R"({"version":"1.0.0","gamechannel_id":"gp","device_id":"id \"with\" quotes","lang":"en"})");
    EXPECT_EQ(c2s.ToJson().find("routeKey"), std::string::npos);
    EXPECT_STREQ(vela::VerUpdate_C2S::routeKey(), "/ver/update");
}

TEST(VerUpdateMessages, DataIsNeverWritten) {
    nlohmann::json out;
    EXPECT_THROW(vela::VerUpdate_DataReader::Write(vela::VerUpdate_Data{}, out), engine::NotSupportedException);
}

TEST(VerUpdateMessages, DecimalIntegerTexts) {
    EXPECT_EQ(vela::ParseVerUpdateInt32("100"), 100);
    EXPECT_EQ(vela::ParseVerUpdateInt32("-5"), -5);
    EXPECT_EQ(vela::ParseVerUpdateInt32("+7"), 7);
    EXPECT_EQ(vela::ParseVerUpdateInt64("4294967295"), 4294967295LL);
    // Overflow is refused, not wrapped: 2147483648 is one above the int32 maximum, as
    // 9223372036854775808 below is for int64. Surrounding spaces and a lone sign fail too.
    for (const char* bad : {"", "+", "-", "1.5", " 1", "1 ", "0x10", "abc", "2147483648"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(vela::ParseVerUpdateInt32(bad).has_value());
    }
    EXPECT_FALSE(vela::ParseVerUpdateInt64("9223372036854775808").has_value());
}

} // namespace
