/*
 * Checks Base64 encoding and strict decoding in both directions, including input that lenient
 * decoders accept.
 */
#include "framework/core/Base64.h"

#include "engine/core/Errors.h"

#include <gtest/gtest.h>

namespace {

std::vector<uint8_t> B(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(Base64, Rfc4648Vectors) {
    struct Case {
        const char* plain;
        const char* encoded;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(vela::Base64Encode(B(c.plain)), c.encoded);
        EXPECT_EQ(vela::Base64Decode(c.encoded), B(c.plain));
    }
    // The short texts are plain ASCII, so this round trip adds the zero byte and those above 127.
    std::vector<uint8_t> all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<uint8_t>(i));
    EXPECT_EQ(vela::Base64Decode(vela::Base64Encode(all)), all);
}

TEST(Base64, RejectsWhatIsNotStrictBase64) {
    // "Zh==" has the right shape, but its unused low bits are not zero: "Zg==" is the only
    // accepted spelling of "f". "Zm-_" uses the URL alphabet.
    for (const char* bad : {"Zg=", "Zg", "Z===", "====", "Zm9v\n", "Zm 9", "Zh==", "Zm8=Zm8=", "Zm-_", "Zm9v=AAA"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(vela::Base64Decode(bad), engine::FormatException);
    }
}

} // namespace
