// The sample game's battles (assembly "Battle"): a short, deterministic
// fight against the enemies of a level of "LvCfg". The game calls it only
// after its first screen is up, so this module may load after "Game".
#include "game/common/GameModule.h"

#include <cstdint>
#include <string>

namespace {

// Rounds until the hero has beaten every enemy, each round hitting for 1 or
// 2 from a small linear congruential sequence (the same seed, the same fight).
int64_t RoundsToWin(int64_t enemies, int64_t seed) {
    uint64_t state = static_cast<uint64_t>(seed) * 2862933555777941757ULL + 3037000493ULL;
    int64_t rounds = 0;
    while (enemies > 0) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        enemies -= 1 + static_cast<int64_t>((state >> 33) & 1);
        ++rounds;
    }
    return rounds;
}

// "<level name>: victory in <n> rounds"
VelaValue Simulate(const VelaValue* args, int32_t) {
    const int64_t level = game::IntArg(args, 0, "Battle.Simulate");
    const int64_t seed = game::IntArg(args, 1, "Battle.Simulate");
    const engine::AssemblyType& lvCfg = game::FindType("LvCfg", "LvCfg");
    const auto name = std::get<std::string>(lvCfg.CallStatic("LevelName", {level}));
    const auto enemies = std::get<int64_t>(lvCfg.CallStatic("EnemyCount", {level}));
    return game::ReturnText(name + ": victory in " + std::to_string(RoundsToWin(enemies, seed)) + " rounds");
}

const VelaOperationInfo kBattleOperations[] = {
    {"Simulate", VELA_OPERATION_STATIC, 2, Simulate, nullptr},
};

const VelaTypeInfo kTypes[] = {
    {"Battle", nullptr, kBattleOperations, sizeof(kBattleOperations) / sizeof(kBattleOperations[0])},
};

const VelaModuleInfo kModule = {VELA_MODULE_ABI_VERSION, "Battle", kTypes, 1};

} // namespace

GAME_MODULE_ENTRY { return &kModule; }
