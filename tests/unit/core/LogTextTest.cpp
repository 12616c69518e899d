// Outside text on its way to the log: escaped, cut short, never a line of its own.
#include "engine/core/LogText.h"

#include <gtest/gtest.h>

namespace {

// A case pairs raw text with a byte limit and the exact string expected back. The doubled
// backslash keeps two inputs apart: a raw newline comes out as \n, a backslash followed by the
// letter n as \\n. Some literals are closed and reopened before a digit, because C++ would
// otherwise read that digit as part of the hex escape.
TEST(LogText, QuoteForLogEscapesControlBytesAndCutsLongText) {
    struct Case {
        const char* name;
        std::string text;
        // An upper limit: with 3 for "ab" plus a two-byte character, the cut moves back to 2 and
        // reports 4 - 2 = 2 bytes.
        size_t maxBytes;
        std::string quoted;
    } cases[] = {
        {"plain", "1.0.1", 200, "1.0.1"},
        {"a forged line", "1.0.1\n[Error] fake", 200, "1.0.1\\n[Error] fake"},
        {"terminal escapes", "\x1b]0;title\x07\x1b[2J\r", 200, "\\x1b]0;title\\x07\\x1b[2J\\r"},
        {"NUL and DEL", std::string("a\0b\x7f", 4), 200, "a\\x00b\\x7f"},
        {"a backslash stays readable", "a\\n", 200, "a\\\\n"},
        {"cut", std::string(300, 'x'), 10, std::string(10, 'x') + "...(290 more bytes)"},
        {"never inside a UTF-8 sequence", "ab\xc3\xa9", 3, "ab...(2 more bytes)"},
        {"other scripts stay as they are", "\xe6\x9b\xb4\xe6\x96\xb0 caf\xc3\xa9", 200, "\xe6\x9b\xb4\xe6\x96\xb0 caf\xc3\xa9"},
        {"C1 controls: CSI and OSC", "a\xc2\x9b" "2J\xc2\x9d" "0;t\xc2\x9c", 200, "a\\u009b2J\\u009d0;t\\u009c"},
        {"a right-to-left override", "evil\xe2\x80\xaetxt.exe", 200, "evil\\u202etxt.exe"},
        {"bidirectional embeddings, isolates and marks",
         "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", 200,
         "\\u202a\\u202b\\u202c\\u202d\\u2066\\u2067\\u2068\\u2069\\u200e\\u200f\\u061c"},
        {"bytes that are no UTF-8: a lone C1 byte, a stray continuation, a cut sequence, an overlong NUL",
         "\x9b" "2J \x80 \xe2\x80 \xc0\x80", 200, "\\x9b2J \\x80 \\xe2\\x80 \\xc0\\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine::QuoteForLog(c.text, c.maxBytes), c.quoted);
    }
}

TEST(LogText, AMessageSpansLinesOnlyAsIndentedContinuations) {
    EXPECT_EQ(engine::AsLogLines("one line"), "one line");
    // Four spaces follow a kept newline, so the two before the key become six.
    EXPECT_EQ(engine::AsLogLines("summary: {\n  \"a\": 1\n}"), "summary: {\n      \"a\": 1\n    }");
    EXPECT_EQ(engine::AsLogLines("x\r\n2026-01-01 [Error] forged\x1b[31m"), "x\\r\n    2026-01-01 [Error] forged\\x1b[31m");
    // The trailing newline gets its indent too, so text appended later cannot start at column
    // zero.
    EXPECT_EQ(engine::AsLogLines("\n\n\t\x01" "end\n"), "\n    \n    \\t\\x01end\n    ");
    EXPECT_EQ(engine::AsLogLines("notice: \xe2\x80\xaegnp.exe\xc2\x9b" "31m \xe6\x9b\xb4"), "notice: \\u202egnp.exe\\u009b31m \xe6\x9b\xb4");
    // Same escaping, but the newline stays without an indent.
    EXPECT_EQ(engine::EscapeControlBytes("a\n\xe2\x80\xae\x1b"), "a\n\\u202e\\x1b");
    // Appended after what a sink's buffer holds already.
    std::string buffer = "head ";
    // The backslash stays single here, unlike in QuoteForLog.
    engine::AppendLogLines(buffer, "a\nb\x7f\\");
    engine::AppendLogLines(buffer, "");
    engine::AppendLogLines(buffer, " tail");
    EXPECT_EQ(buffer, "head a\n    b\\x7f\\ tail");
}

} // namespace
