// Outside text on its way to the log: escaped, cut short, never a line of its own.
#include "engine/core/LogText.h"

#include <gtest/gtest.h>

namespace {

TEST(LogText, QuoteForLogEscapesControlBytesAndCutsLongText) {
    struct Case {
        const char* name;
        std::string text;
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine::QuoteForLog(c.text, c.maxBytes), c.quoted);
    }
}

TEST(LogText, AMessageSpansLinesOnlyAsIndentedContinuations) {
    EXPECT_EQ(engine::AsLogLines("one line"), "one line");
    EXPECT_EQ(engine::AsLogLines("summary: {\n  \"a\": 1\n}"), "summary: {\n      \"a\": 1\n    }");
    EXPECT_EQ(engine::AsLogLines("x\r\n2026-01-01 [Error] forged\x1b[31m"), "x\\r\n    2026-01-01 [Error] forged\\x1b[31m");
    EXPECT_EQ(engine::AsLogLines("\n\n\t\x01" "end\n"), "\n    \n    \\t\\x01end\n    ");
    // Appended after what a sink's buffer holds already.
    std::string buffer = "head ";
    engine::AppendLogLines(buffer, "a\nb\x7f\\");
    engine::AppendLogLines(buffer, "");
    engine::AppendLogLines(buffer, " tail");
    EXPECT_EQ(buffer, "head a\n    b\\x7f\\ tail");
}

} // namespace
