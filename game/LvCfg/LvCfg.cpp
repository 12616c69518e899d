// The sample game's level configuration (assembly "LvCfg"): the levels as a
// table compiled into the module, read through the table reader of the
// assembly "Excel" at first use (so "Excel" must be loaded before).
#include "game/common/GameModule.h"

#include <optional>
#include <string>

namespace {

// id;name;enemies
constexpr const char* kLevels = R"(# id ; name ; enemies
1;Meadow;3
2;Cave;5
3;Tower;8
)";

const engine::ModuleObject& Levels() {
    static std::optional<engine::ModuleObject> table;
    if (!table) {
        const engine::AssemblyType& excel = game::FindType("Excel", "ExcelTable");
        table = std::get<engine::ModuleObject>(excel.CallStatic("Parse", {std::string(kLevels)}));
    }
    return *table;
}

int64_t LevelCountOf() { return std::get<int64_t>(Levels().Call("RowCount")); }

// The cell of the level at `index` (0-based), or an error outside the table.
std::string LevelCell(int64_t index, int64_t column, const char* operation) {
    if (index < 0 || index >= LevelCountOf())
        throw engine::ArgumentOutOfRangeException(std::string(operation) + ": no level " + std::to_string(index));
    return std::get<std::string>(Levels().Call("Cell", {index, column}));
}

VelaValue LevelCount(const VelaValue*, int32_t) { return VelaIntValue(LevelCountOf()); }

VelaValue LevelName(const VelaValue* args, int32_t) {
    return game::ReturnText(LevelCell(game::IntArg(args, 0, "LvCfg.LevelName"), 1, "LvCfg.LevelName"));
}

VelaValue EnemyCount(const VelaValue* args, int32_t) {
    return VelaIntValue(std::stoll(LevelCell(game::IntArg(args, 0, "LvCfg.EnemyCount"), 2, "LvCfg.EnemyCount")));
}

const VelaOperationInfo kLvCfgOperations[] = {
    {"LevelCount", VELA_OPERATION_STATIC, 0, LevelCount, nullptr},
    {"LevelName", VELA_OPERATION_STATIC, 1, LevelName, nullptr},
    {"EnemyCount", VELA_OPERATION_STATIC, 1, EnemyCount, nullptr},
};

const VelaTypeInfo kTypes[] = {
    {"LvCfg", nullptr, kLvCfgOperations, sizeof(kLvCfgOperations) / sizeof(kLvCfgOperations[0])},
};

const VelaModuleInfo kModule = {VELA_MODULE_ABI_VERSION, "LvCfg", kTypes, 1};

} // namespace

GAME_MODULE_ENTRY { return &kModule; }
