/*
 * Tests how the loader finds a game module and starts it, with hand-made operation tables in place
 * of built modules. Entering looks up the assembly "Game", takes its type "TheGame", calls the
 * static GetInstance and then Init on the object that returns. The stub operations log their names
 * in g_order, which no test clears, so the exact-order check needs a process in which the game was
 * not entered before.
 */
#include "HotCodeFixture.h"

#include "engine/core/Debug.h"

namespace vela::test {
namespace {

using engine::CodeLoader;

// Modules "linked into the app", for the steps that only look assemblies up.
std::vector<std::string> g_order;
struct Entry {};
// Only the address matters: it serves as the instance handle, and Init does not read through it.
Entry g_entry;

// The value pairs the address with the type name TheGame, so Init can be resolved on the derived
// type although this operation belongs to Singleton.
VelaValue GetInstance(const VelaValue*, int32_t) {
    g_order.push_back("GetInstance");
    return VelaObjectValue(&g_entry, "TheGame");
}
VelaValue Init(void*, const VelaValue*, int32_t) {
    g_order.push_back("Init");
    return VelaNoneValue();
}
VelaValue NoInstance(const VelaValue*, int32_t) { return VelaNoneValue(); }

const VelaOperationInfo kBaseOps[] = {{"GetInstance", VELA_OPERATION_STATIC, 0, GetInstance, nullptr}};
const VelaOperationInfo kGameOps[] = {{"Init", VELA_OPERATION_INSTANCE, 0, nullptr, Init}};
// Start reuses the Init stub, so calling it in place of the absent Init would still log "Init" and
// break the zero count in the failure test.
const VelaOperationInfo kNoInitOps[] = {{"Start", VELA_OPERATION_INSTANCE, 0, nullptr, Init}};
const VelaOperationInfo kNullInstanceOps[] = {{"GetInstance", VELA_OPERATION_STATIC, 0, NoInstance, nullptr},
                                              {"Init", VELA_OPERATION_INSTANCE, 0, nullptr, Init}};
const VelaTypeInfo kGameTypes[] = {{"Singleton", nullptr, kBaseOps, 1}, {"TheGame", "Singleton", kGameOps, 1}};
const VelaTypeInfo kNoEntryTypes[] = {{"Game", nullptr, kGameOps, 1}};
const VelaTypeInfo kNoInitTypes[] = {{"Singleton", nullptr, kBaseOps, 1}, {"TheGame", "Singleton", kNoInitOps, 1}};
// No base type is named here, so the search for GetInstance has nowhere to go beyond TheGame
// itself.
const VelaTypeInfo kNoGetInstanceTypes[] = {{"TheGame", nullptr, kGameOps, 1}};
const VelaTypeInfo kNullInstanceTypes[] = {{"TheGame", nullptr, kNullInstanceOps, 2}};

const VelaModuleInfo kLinkedGame = {VELA_MODULE_ABI_VERSION, "Game", kGameTypes, 2};

TEST_F(HotCodeTest, WithoutHotCodeRuntimeTheGameLinkedIntoTheAppIsEntered) {
    sources.hotCodeRuntime = false;
    CodeLoader::AddLinkedModule(&kLinkedGame, "linked Game");
    // With the runtime off this step must not read a module, which the empty reads list confirms
    // below.
    host->StartFrameTask(loader.TryLoadHotDlls(kHotfixAssemblyFiles));
    auto enter = host->StartFrameTask(loader.EnterGame());
    EXPECT_EQ(g_order, (std::vector<std::string>{"GetInstance", "Init"})) << "GetInstance inherited, then Init, once";
    EXPECT_TRUE(sources.reads.empty());
    engine::Engine::Instance().RunFrames(1);
    EXPECT_FALSE(enter.IsRunning());
}

TEST_F(HotCodeTest, GetAssemblyComparesNamesExactlyAndFindsTheFirst) {
    auto first = CodeLoader::AddLinkedModule(&kLinkedGame, "first Game");
    auto second = CodeLoader::AddLinkedModule(&kLinkedGame, "second Game");
    EXPECT_EQ(HotCodeLoader::GetAssembly("Game"), first);
    EXPECT_NE(first, second);
    for (const char* name : {"game", "GAME", "Gam", "Game ", "Game.dll", ""}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(HotCodeLoader::GetAssembly(name), engine::KeyNotFoundException);
    }
}

// What EnterGame meets when the game is not there as it must be; each case
// runs in a process of its own, as the first "Game" found is the one used.
struct BrokenGame {
    const char* name;
    const VelaTypeInfo* types; // null: no assembly "Game" at all
    int32_t typeCount;
    const char* fragment;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const BrokenGame& c, std::ostream* os) { *os << c.name; }

class EnterGameFailure : public HotCodeTest, public ::testing::WithParamInterface<BrokenGame> {};

TEST_P(EnterGameFailure, EndsTheBootTaskNamingWhatIsMissing) {
    const BrokenGame& c = GetParam();
    // Null types register a module called "Other", so a module is linked but this one does not
    // answer to "Game".
    const VelaModuleInfo info = {VELA_MODULE_ABI_VERSION, c.types ? "Game" : "Other", c.types, c.typeCount};
    CodeLoader::AddLinkedModule(&info, c.name);
    std::exception_ptr error;
    // Catching keeps a reference to error, so error is declared first and outlives the task. The
    // failure arrives before StartFrameTask returns, without running a frame.
    auto enter = host->StartFrameTask(Catching(loader.EnterGame(), error));
    EXPECT_FALSE(enter.IsRunning());
    ASSERT_TRUE(error);
    EXPECT_NE(Message(error).find(c.fragment), std::string::npos) << Message(error);
    EXPECT_EQ(std::count(g_order.begin(), g_order.end(), "Init"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EnterGameFailure,
    ::testing::Values(BrokenGame{"NoGameAssembly", nullptr, 0, "no loaded assembly is named 'Game'"},
                      BrokenGame{"NoTheGameType", kNoEntryTypes, 1, "has no type 'TheGame'"},
                      BrokenGame{"NoGetInstance", kNoGetInstanceTypes, 1, "no static operation 'GetInstance'"},
                      BrokenGame{"NoInit", kNoInitTypes, 2, "no instance operation 'Init'"},
                      BrokenGame{"NoInstance", kNullInstanceTypes, 1, "GetInstance returned no instance"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vela::test
