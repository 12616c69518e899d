// The sample game's modules on their own: what each exports for "Game", and
// why their load order matters.
#include "HotCodeFixture.h"

namespace vela::test {
namespace {

using engine::AssemblyType;
using engine::CodeLoader;
using engine::ModuleObject;

// Loads a module and hands out one of its types by reference. The local handle is gone on return,
// so the reference counts on CodeLoader keeping the assembly.
const AssemblyType& Load(const std::string& file, const std::string& typeName) {
    auto assembly = CodeLoader::LoadAssembly(BuiltModule("1.0.0", file), "HotDlls/" + file);
    return *assembly->GetType(typeName);
}

TEST(GameModules, ExcelReadsTheLineBasedTableFormat) {
    const AssemblyType& excel = Load("Excel.dll.bytes", "ExcelTable");
    // Comment and blank lines do not count as rows, which leaves quit, level, alone and empty as
    // rows 0 to 3.
    const std::string text = "# a comment ; with fields\n"
                             "\n"
                             "quit When Ready ; true\r\n"
                             "  \t \n"
                             "level;1;Meadow\n"
                             "alone\n"
                             "empty;;\n";
    auto table = std::get<ModuleObject>(excel.CallStatic("Parse", {text}));
    EXPECT_EQ(std::get<int64_t>(table.Call("RowCount")), 4);
    struct Case {
        const char* key;
        std::optional<std::string> value;
    };
    // Spaces inside a key are removed but its case is kept, so "quit When Ready " is found as
    // quitWhenReady. Get gives the second field: for empty that is an empty string, while alone
    // has no second field and gives no value.
    const Case cases[] = {{"quitWhenReady", "true"}, {"level", "1"}, {"empty", ""}, {"alone", std::nullopt},
                          {"#a comment", std::nullopt}, {"missing", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        engine::ModuleValue v = table.Call("Get", {std::string(c.key)});
        if (c.value) EXPECT_EQ(std::get<std::string>(v), *c.value);
        else EXPECT_TRUE(std::holds_alternative<std::monostate>(v));
    }
    // Rows and columns count from 0: row 1 is level;1;Meadow, so column 2 is Meadow, column 3 is
    // past its end and row 4 is past the last row.
    EXPECT_EQ(std::get<std::string>(table.Call("Cell", {int64_t{1}, int64_t{2}})), "Meadow");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(table.Call("Cell", {int64_t{1}, int64_t{3}})));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(table.Call("Cell", {int64_t{4}, int64_t{0}})));
    EXPECT_THROW(excel.CallStatic("Parse", {int64_t{1}}), engine::ArgumentException);
}

TEST(GameModules, LevelsAndBattlesBuildOnTheModulesLoadedBeforeThem) {
    const AssemblyType& protocol = Load("Protocol.dll.bytes", "Protocol");
    EXPECT_EQ(std::get<std::string>(protocol.CallStatic("MakeLogin", {std::string("dev"), std::string("1.0.1.2")})),
              "login;3;dev;1.0.1.2");
    EXPECT_THROW(protocol.CallStatic("MakeLogin", {std::string("a;b"), std::string("1")}), engine::ArgumentException);

    // LvCfg gets its table through the Excel assembly, which has to be loaded before the first
    // LvCfg call.
    Load("Excel.dll.bytes", "ExcelTable");
    const AssemblyType& lvCfg = Load("LvCfg.dll.bytes", "LvCfg");
    EXPECT_EQ(std::get<int64_t>(lvCfg.CallStatic("LevelCount")), 10000);
    EXPECT_EQ(std::get<std::string>(lvCfg.CallStatic("LevelName", {int64_t{2}})), "Tower");
    EXPECT_EQ(std::get<int64_t>(lvCfg.CallStatic("EnemyCount", {int64_t{1}})), 5);
    EXPECT_EQ(std::get<std::string>(lvCfg.CallStatic("LevelName", {int64_t{9999}})), "Canyon-1250");
    // With 10000 levels numbered from 0 the last is 9999, so 10000 is the first index out of
    // range.
    EXPECT_THROW(lvCfg.CallStatic("LevelName", {int64_t{10000}}), engine::ArgumentOutOfRangeException);

    const AssemblyType& battle = Load("Battle.dll.bytes", "Battle");
    const auto fight = std::get<std::string>(battle.CallStatic("Simulate", {int64_t{1}, int64_t{7}}));
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test and leaves the rest of the text open.
    EXPECT_EQ(fight.rfind("Cave: victory in ", 0), 0u) << fight;
    EXPECT_EQ(std::get<std::string>(battle.CallStatic("Simulate", {int64_t{1}, int64_t{7}})), fight)
        << "the same seed, the same fight";
}

TEST(GameModules, LevelsLoadedBeforeTheTableReaderCannotBeRead) {
    // An assembly loaded by an earlier test in the same process is still found here, and with
    // Excel present the failure below could not occur.
    if (CodeLoader::FindAssembly("Excel")) GTEST_SKIP() << "needs a process without the Excel module";
    // Loading LvCfg alone works; Excel is looked up by name when an operation runs, and a failed
    // lookup does not spoil later calls.
    const AssemblyType& lvCfg = Load("LvCfg.dll.bytes", "LvCfg");
    try {
        lvCfg.CallStatic("LevelCount");
        ADD_FAILURE() << "LvCfg needs Excel";
    } catch (const engine::KeyNotFoundException& e) {
        EXPECT_STREQ(e.what(), "the assembly 'Excel' is not loaded");
    }
    Load("Excel.dll.bytes", "ExcelTable");
    EXPECT_EQ(std::get<int64_t>(lvCfg.CallStatic("LevelCount")), 10000) << "found once it is loaded";
}

} // namespace
} // namespace vela::test
