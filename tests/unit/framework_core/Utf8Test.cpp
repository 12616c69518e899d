/*
 * Feeds a table of byte strings to the UTF-8 decoder and compares the text it returns, in which
 * rejected input shows up as U+FFFD.
 */
#include "framework/core/Utf8.h"

#include <gtest/gtest.h>

namespace {

std::string Decode(const std::string& bytes) {
    return vela::DecodeUtf8(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

const std::string R = "\xEF\xBF\xBD"; // U+FFFD

// A cut-off sequence that was valid so far gives one replacement, so E4 BD at the end becomes a
// single U+FFFD. Bytes that cannot belong together are replaced one by one, so E0 80 AF becomes
// three.
TEST(Utf8, WellFormedTextPassesAndIllFormedBecomesReplacement) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"ASCII", "abc", "abc"},
        {"two to four bytes", "\xC3\xA9\xE4\xBD\xA0\xF0\x9F\x98\x80", "\xC3\xA9\xE4\xBD\xA0\xF0\x9F\x98\x80"},
        {"BOM dropped at the start only", "\xEF\xBB\xBFx\xEF\xBB\xBF", "x\xEF\xBB\xBF"},
        {"stray continuation", "a\x80" "b", "a" + R + "b"},
        {"truncated sequence at the end", "a\xE4\xBD", "a" + R},
        {"truncated sequence before ASCII", "\xE4\xBDz", R + "z"},
        {"overlong two-byte", "\xC0\xAF", R + R},
        {"overlong three-byte", "\xE0\x80\xAF", R + R + R},
        {"surrogate", "\xED\xA0\x80", R + R + R},
        {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
        {"invalid lead bytes", "\xF8\xFF", R + R},
        {"NUL is text", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decode(c.in), c.out);
    }
}

} // namespace
