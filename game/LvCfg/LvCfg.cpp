// The sample game's level configuration (assembly "LvCfg"): 10,000 levels as
// a table made by the module, read through the table reader of the assembly
// "Excel" at first use (so "Excel" must be loaded before).
#include "game/common/GameModule.h"

#include <optional>
#include <string>

namespace {

constexpr int kLevelCount = 10000;

// id;name;enemies. The first levels are written out; the others visit the
// same places again, with more enemies each round.
constexpr const char* kFirstLevels = R"(# id ; name ; enemies
1;Meadow;3
2;Cave;5
3;Tower;8
)";
constexpr const char* kPlaces[] = {"Meadow", "Cave", "Tower", "Marsh", "Dunes", "Glacier", "Forest", "Canyon"};
constexpr int kPlaceCount = sizeof(kPlaces) / sizeof(kPlaces[0]);

std::string LevelsTable() {
    std::string table = kFirstLevels;
    for (int id = 4; id <= kLevelCount; ++id) {
        const int round = (id - 1) / kPlaceCount + 1;
        table += std::to_string(id);
        table += ';';
        table += kPlaces[(id - 1) % kPlaceCount];
        table += '-';
        table += std::to_string(round);
        table += ';';
        table += std::to_string(3 + round + (id * 7) % 11);
        table += '\n';
    }
    return table;
}

const engine::ModuleObject& Levels() {
    static std::optional<engine::ModuleObject> table;
    if (!table) {
        const engine::AssemblyType& excel = game::FindType("Excel", "ExcelTable");
        table = std::get<engine::ModuleObject>(excel.CallStatic("Parse", {LevelsTable()}));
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
