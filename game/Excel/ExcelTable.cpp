// The sample game's table reader (assembly "Excel"): the game's data ships
// as line-based text tables, one record per line, ";" between fields, "#"
// comment lines and blank lines skipped, every space removed. Other modules
// parse their tables through the type "ExcelTable" and read cells by name.
#include "game/common/GameModule.h"

#include <deque>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ExcelTable {
    std::vector<std::vector<std::string>> rows;
};

// Tables handed out live as long as the module, as the module ABI asks.
std::deque<ExcelTable>& Tables() {
    static std::deque<ExcelTable> tables;
    return tables;
}

ExcelTable ParseTable(const std::string& text) {
    ExcelTable table;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::string packed;
        for (char c : line)
            if (c != ' ' && c != '\t' && c != '\r') packed += c;
        if (packed.empty() || packed[0] == '#') continue;
        std::vector<std::string> fields;
        size_t start = 0;
        for (;;) {
            size_t end = packed.find(';', start);
            fields.push_back(packed.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        table.rows.push_back(std::move(fields));
    }
    return table;
}

ExcelTable& Self(void* self) { return *static_cast<ExcelTable*>(self); }

VelaValue Parse(const VelaValue* args, int32_t) {
    Tables().push_back(ParseTable(game::TextArg(args, 0, "ExcelTable.Parse")));
    return VelaObjectValue(&Tables().back(), "ExcelTable");
}

VelaValue RowCount(void* self, const VelaValue*, int32_t) {
    return VelaIntValue(static_cast<int64_t>(Self(self).rows.size()));
}

// The second field of the first row whose first field is the key, or none.
VelaValue Get(void* self, const VelaValue* args, int32_t) {
    const std::string key = game::TextArg(args, 0, "ExcelTable.Get");
    for (const auto& row : Self(self).rows)
        if (row.size() >= 2 && row[0] == key) return game::ReturnText(row[1]);
    return VelaNoneValue();
}

// The cell at (row, column), or none outside the table.
VelaValue Cell(void* self, const VelaValue* args, int32_t) {
    const int64_t row = game::IntArg(args, 0, "ExcelTable.Cell");
    const int64_t column = game::IntArg(args, 1, "ExcelTable.Cell");
    const auto& rows = Self(self).rows;
    if (row < 0 || row >= static_cast<int64_t>(rows.size())) return VelaNoneValue();
    if (column < 0 || column >= static_cast<int64_t>(rows[row].size())) return VelaNoneValue();
    return game::ReturnText(rows[row][column]);
}

const VelaOperationInfo kTableOperations[] = {
    {"Parse", VELA_OPERATION_STATIC, 1, Parse, nullptr},
    {"RowCount", VELA_OPERATION_INSTANCE, 0, nullptr, RowCount},
    {"Get", VELA_OPERATION_INSTANCE, 1, nullptr, Get},
    {"Cell", VELA_OPERATION_INSTANCE, 2, nullptr, Cell},
};

const VelaTypeInfo kTypes[] = {
    {"ExcelTable", nullptr, kTableOperations, sizeof(kTableOperations) / sizeof(kTableOperations[0])},
};

const VelaModuleInfo kModule = {VELA_MODULE_ABI_VERSION, "Excel", kTypes, 1};

} // namespace

GAME_MODULE_ENTRY { return &kModule; }
