/*
 * Checks line-based text tables: lists and dictionaries whose items parse and write one line each,
 * with fields split at semicolons. Small item types defined here plug into the base classes, which
 * do the trimming, skipping, line counting and file access. The tests follow a table from text or
 * bytes to items, through changes made directly to its live container, and back to a file. Errors
 * matter as much as data: a bad line is reported with its number, and a failed write must not harm
 * an existing file. The last tests cover the field splitter on its own.
 */
#include "framework/core/DictionaryTxt.h"
#include "framework/core/ListTxt.h"
#include "framework/core/TxtFields.h"

#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Fields = std::vector<std::string>;

// A list item that keeps every field of its line.
class FieldsItem : public vela::ListTxtItem {
public:
    Fields fields;

protected:
    void OnParseLine(const std::string& trimedLine) override {
        // The 1 is the minimum number of fields, which any line meets, so this item accepts lines
        // of any shape.
        vela::TxtFields f(trimedLine, 1);
        for (size_t i = 0; i < f.size(); ++i) fields.push_back(f.Text(i));
    }
    std::string OnCombineLine() const override {
        // Cleared first, since text left in the builder would end up in front of this line.
        sm_StringBuilder.clear();
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) sm_StringBuilder.append(kSlitSign);
            sm_StringBuilder.append(fields[i]);
        }
        return TakeBuilderText();
    }
};

class FieldsTable : public vela::ListTxt<FieldsItem> {
public:
    std::vector<Fields> Rows() const {
        std::vector<Fields> rows;
        // Copies the fields out of the items, so that tables can be compared by content rather
        // than by item pointers.
        for (auto& item : *GetList()) rows.push_back(item->fields);
        return rows;
    }
};

// A dictionary item "key;count".
class CountItem : public vela::DictionaryTxtItem<std::string> {
public:
    std::string key;
    int32_t count = 0;

    // The table files the item under this key, so it has to be read after OnParseLine has set it.
    std::string GetKey() const override { return key; }

protected:
    void OnParseLine(const std::string& trimedLine) override {
        // Fewer than two fields is a format error. The name passed with the number appears in the
        // message, as in count "x".
        vela::TxtFields f(trimedLine, 2);
        key = f.Text(0);
        count = f.Int32(1, "count");
    }
    std::string OnCombineLine() const override { return key + ";" + std::to_string(count); }
};

class CountTable : public vela::DictionaryTxt<std::string, CountItem> {};

TEST(LinesTxt, TrimsEveryLineBeforeParsing) {
    struct Case {
        const char* name;
        const char* content;
        std::vector<Fields> rows;
    } cases[] = {
        {"spaces anywhere are deleted", "a; b ;c", {{"a", "b", "c"}}},
        {"a space inside a field", "a b", {{"ab"}}},
        {"adjacent separators enclose an empty field", "a;;b;", {{"a", "", "b", ""}}},
        {"comment after leading spaces", "   # not data\nx", {{"x"}}},
        {"# after the first character is data", "a#b", {{"a#b"}}},
        {"blank and space-only lines are skipped", "\n   \n\nx\n", {{"x"}}},
        {"CRLF reads like LF", "a;b\r\n#c\r\n\r\nd\r\n", {{"a", "b"}, {"d"}}},
        {"several trailing CRs and spaces", "a \r \r\nb", {{"a"}, {"b"}}},
        {"a CR inside a line stays", "a\rb;c", {{"a\rb", "c"}}},
        {"tabs stay", "\ta;\tb", {{"\ta", "\tb"}}},
        {"a lone CR line is blank", "\r\nx", {{"x"}}},
        {"only comments and blank lines", "# a\n\n  #b\n", {}},
        {"empty content", "", {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        FieldsTable table;
        // Spaces are removed before the line is classified, so an indented # still starts a
        // comment and a line of spaces counts as blank. "a \r \r\nb" loses its mix of trailing
        // spaces and carriage returns and yields just "a".
        table.ReadFromContent(c.content);
        EXPECT_EQ(table.Rows(), c.rows);
    }
}

TEST(LinesTxt, ValidLineNumbersCountOnlyItems) {
    FieldsTable table;
    // "a" is the third line of the text but the first valid one, because the comment and the blank
    // line are not counted.
    table.ReadFromContent("# comment\n\na\nb");
    ASSERT_EQ(table.GetList()->size(), 2u);
    EXPECT_EQ((*table.GetList())[0]->validLineNum(), 1);
    EXPECT_EQ((*table.GetList())[1]->validLineNum(), 2);
}

TEST(LinesTxt, ReadingReplacesContentButAListHandedOutKeepsItsItems) {
    FieldsTable table;
    table.ReadFromContent("a\nb");
    // Reading again must give the table a new list: clearing the old one in place would also empty
    // it for this holder.
    auto before = table.GetList();
    table.ReadFromContent("");
    EXPECT_TRUE(table.GetList()->empty());
    EXPECT_EQ(before->size(), 2u);
    table.ReadFromContent("c");
    table.Init();
    EXPECT_TRUE(table.GetList()->empty());
}

TEST(LinesTxt, BadLineEndsTheReadNamingTheLine) {
    CountTable table;
    try {
        table.ReadFromContent("# header\na;1\n\nb;x\nc;3");
        FAIL() << "no error";
    } catch (const engine::FormatException& e) {
        EXPECT_THAT(e.what(), HasSubstr("line 4 (valid line 2)"));
        EXPECT_THAT(e.what(), HasSubstr("count \"x\""));
    }
    // Earlier items stay, later lines are not read.
    ASSERT_EQ(table.GetDict()->Count(), 1u);
    EXPECT_TRUE(table.GetDict()->ContainsKey("a"));
}

TEST(LinesTxt, DuplicateKeyEndsTheReadLikeAFormatError) {
    CountTable table;
    try {
        table.ReadFromContent("a;1\nb;2\na;3\nc;4");
        FAIL() << "no error";
    } catch (const engine::FormatException& e) {
        EXPECT_THAT(e.what(), HasSubstr("line 3"));
        EXPECT_THAT(e.what(), HasSubstr("duplicate key \"a\""));
    }
    ASSERT_EQ(table.GetDict()->Count(), 2u);
    // The first entry keeps its value: 1, not the 3 from the duplicate line.
    EXPECT_EQ(table.GetDict()->At("a")->count, 1);
}

TEST(LinesTxt, ReadFromBytesDecodesUtf8) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Fields> rows;
    } cases[] = {
        {"UTF-8 text passes", "键;值", {{"键", "值"}}},
        {"a byte-order mark is dropped, so the comment stays a comment", "\xEF\xBB\xBF# c\nx", {{"x"}}},
        {"ill-formed bytes become U+FFFD", "a\xFF;\xC3", {{"a\xEF\xBF\xBD", "\xEF\xBF\xBD"}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        FieldsTable table;
        // The byte-order mark has to go before the lines are examined, or the # would no longer be
        // the first character and the comment would become a row. A lone \xC3 is the start of an
        // unfinished sequence and becomes one replacement character.
        table.ReadFromBytes(engine::Bytes(c.bytes.begin(), c.bytes.end()));
        EXPECT_EQ(table.Rows(), c.rows);
    }
}

TEST(LinesTxt, ReadFromPathFailsBeforeTouchingTheTable) {
    vela::test::TempDir dir;
    FieldsTable table;
    table.ReadFromContent("keep");
    // The file is read completely before the old rows are discarded, so a missing file, or a
    // directory in its place, leaves "keep" intact.
    EXPECT_THROW(table.ReadFromPath(dir.Sub("missing.txt")), engine::FileNotFoundException);
    EXPECT_THROW(table.ReadFromPath(dir.path()), engine::IOError);
    EXPECT_EQ(table.Rows(), std::vector<Fields>{{"keep"}});
}

TEST(LinesTxt, ReadFromPathNamesTheFileInFormatErrors) {
    vela::test::TempDir dir;
    // The second line has one field where CountItem wants two.
    engine::File::WriteAllText(dir.Sub("t.txt"), "a;1\nb");
    CountTable table;
    try {
        table.ReadFromPath(dir.Sub("t.txt"));
        FAIL() << "no error";
    } catch (const engine::FormatException& e) {
        EXPECT_THAT(e.what(), HasSubstr(dir.Sub("t.txt") + ": line 2"));
    }
}

TEST(LinesTxt, WritesWithoutTrailingLineFeedIntoNewDirectories) {
    vela::test::TempDir dir;
    FieldsTable table;
    table.ReadFromContent("# dropped\r\na; b\r\n\r\nc");
    std::string path = dir.Sub("x/y/t.txt");
    table.WriteToPath(path);
    // Comments, blank lines, spaces and carriage returns are lost in a round trip; the items are
    // joined by single line feeds with none at the end.
    EXPECT_EQ(engine::File::ReadAllText(path), "a;b\nc");

    FieldsTable back;
    back.ReadFromPath(path);
    EXPECT_EQ(back.Rows(), table.Rows());
    EXPECT_EQ((*back.GetList())[1]->validLineNum(), 2);
}

TEST(LinesTxt, WritingAnEmptyTableMakesAnEmptyFile) {
    vela::test::TempDir dir;
    FieldsTable table;
    table.Init();
    table.WriteToPath(dir.Sub("new/empty.txt"));
    EXPECT_EQ(engine::File::ReadAllText(dir.Sub("new/empty.txt")), "");
    table.ReadFromContent("a");
    table.WriteToPath(dir.Sub("new/empty.txt")); // replaces
    EXPECT_EQ(engine::File::ReadAllText(dir.Sub("new/empty.txt")), "a");
}

TEST(LinesTxt, LiveListChangesAreWritten) {
    vela::test::TempDir dir;
    FieldsTable table;
    table.ReadFromContent("a\nb");
    // GetList hands out the table's own list, so erasing and appending here changes what
    // WriteToPath writes.
    table.GetList()->erase(table.GetList()->begin());
    auto added = std::make_shared<FieldsItem>();
    added->fields = {"c", "1"};
    table.GetList()->push_back(added);
    table.WriteToPath(dir.Sub("t.txt"));
    EXPECT_EQ(engine::File::ReadAllText(dir.Sub("t.txt")), "b\nc;1");
}

TEST(LinesTxt, DictionaryWritesInInsertionOrderAfterChanges) {
    vela::test::TempDir dir;
    CountTable table;
    table.ReadFromContent("z;1\na;2\nm;3");
    table.GetDict()->At("a")->count = 20;
    auto item = std::make_shared<CountItem>();
    // The key is given twice: Add files the item under its argument, while the written line is
    // built from this field. Both must agree for the file to read back the same.
    item->key = "b";
    item->count = 4;
    table.GetDict()->Add("b", item);
    table.WriteToPath(dir.Sub("d.txt"));
    // The order is that of insertion, not of the alphabet: z stays first, and the edited "a" keeps
    // its place.
    EXPECT_EQ(engine::File::ReadAllText(dir.Sub("d.txt")), "z;1\na;20\nm;3\nb;4");
}

TEST(LinesTxt, RefusesToWriteLinesThatWouldNotReadBack) {
    struct Case {
        const char* name;
        Fields fields;
        const char* why;
    } cases[] = {
        {"space", {"a b"}, "space"},
        {"line feed", {"a\nb"}, "line feed"},
        {"empty line", {""}, "empty"},
        {"leading #", {"#a"}, "comment"},
        {"trailing CR", {"a\r"}, "carriage return"},
    };
    // What reading would change or skip must not be written: "a b" would come back as "ab", and
    // "#a" would vanish as a comment.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        vela::test::TempDir dir;
        engine::File::WriteAllText(dir.Sub("t.txt"), "old");
        FieldsTable table;
        table.ReadFromContent("ok");
        auto bad = std::make_shared<FieldsItem>();
        bad->fields = c.fields;
        table.GetList()->push_back(bad);
        try {
            table.WriteToPath(dir.Sub("t.txt"));
            FAIL() << "no error";
        } catch (const engine::InvalidOperationException& e) {
            EXPECT_THAT(e.what(), HasSubstr("line 2"));
            EXPECT_THAT(e.what(), HasSubstr(c.why));
        }
        // The old content proves that the lines are checked before the target file is touched.
        EXPECT_EQ(engine::File::ReadAllText(dir.Sub("t.txt")), "old");
    }
}

TEST(LinesTxt, WriteFailuresAreIOErrors) {
    vela::test::TempDir dir;
    engine::File::WriteAllText(dir.Sub("file"), "");
    FieldsTable table;
    table.ReadFromContent("a");
    // A directory part that is a file cannot be created.
    EXPECT_THROW(table.WriteToPath(dir.Sub("file/t.txt")), engine::IOError);
    // Makes the next write fail before its first byte. The target must not exist afterwards, not
    // even as an empty file.
    engine::File::FailNextWriteAfterForTesting(0);
    EXPECT_THROW(table.WriteToPath(dir.Sub("t.txt")), engine::IOError);
    EXPECT_FALSE(engine::File::Exists(dir.Sub("t.txt")));
}

TEST(TxtFields, IntegersAreDecimalWithinTheirWidth) {
    // An empty optional means the text must be refused at that width: 2147483648 is one too large
    // for 32 bits but fits in 64. "007" is decimal 7, and a leading plus sign or tab is not
    // skipped.
    struct Case {
        const char* text;
        std::optional<int64_t> int32;
        std::optional<int64_t> int64;
    } cases[] = {
        {"0", 0, 0},
        {"-5", -5, -5},
        {"007", 7, 7},
        {"2147483647", 2147483647, 2147483647},
        {"-2147483648", -2147483648LL, -2147483648LL},
        {"2147483648", std::nullopt, 2147483648LL},
        {"4294967295", std::nullopt, 4294967295LL},
        {"9223372036854775807", std::nullopt, INT64_MAX},
        {"-9223372036854775808", std::nullopt, INT64_MIN},
        {"9223372036854775808", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"+1", std::nullopt, std::nullopt},
        {"1a", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"1.0", std::nullopt, std::nullopt},
        {"\t1", std::nullopt, std::nullopt},
        {"\xD9\xA3", std::nullopt, std::nullopt}, // an Arabic-Indic digit
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The leading field puts the number at index 1 and lets the empty text be tested as an
        // empty second field.
        std::string line = std::string("x;") + c.text;
        vela::TxtFields fields(line, 2);
        if (c.int32) EXPECT_EQ(fields.Int32(1, "n"), *c.int32);
        else EXPECT_THROW(fields.Int32(1, "n"), engine::FormatException);
        if (c.int64) EXPECT_EQ(fields.Int64(1, "n"), *c.int64);
        else EXPECT_THROW(fields.Int64(1, "n"), engine::FormatException);
    }
}

TEST(TxtFields, TooFewFieldsIsAFormatError) {
    EXPECT_THROW(vela::TxtFields("a;b", 3), engine::FormatException);
    // The count is a minimum: a fourth field is kept rather than refused, and an empty line still
    // has one empty field.
    vela::TxtFields ok("a;b;c;d", 3);
    EXPECT_EQ(ok.size(), 4u);
    EXPECT_EQ(vela::TxtFields("", 1).Text(0), "");
}

} // namespace
