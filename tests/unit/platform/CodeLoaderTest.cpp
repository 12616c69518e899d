/*
 * Loads code modules, from bytes and from tables linked into the program, calls their operations
 * by name and checks how bad calls and bad modules are refused. A load gives an Assembly whose
 * types are looked up by name; static operations return variant values, and a ModuleObject among
 * these takes instance calls. The list of assemblies is shared by the whole process and grows with
 * each successful load, so tests that check its size compare it with a count taken at their start.
 * The last test covers the separate record of metadata images.
 */
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/File.h"
#include "engine/platform/CodeLoader.h"
#include "engine/platform/MetadataSupplement.h"

#include <gtest/gtest.h>

namespace {

using engine::AssemblyType;
using engine::CodeLoader;
using engine::ModuleArgs;
using engine::ModuleObject;
using engine::ModuleValue;

engine::Bytes ModuleBytes(const char* path) { return engine::File::ReadAllBytes(path); }

// The second argument is the name kept as moduleName; the assembly's own name, "Game", comes from
// the module.
std::shared_ptr<const engine::Assembly> LoadGame() {
    return CodeLoader::LoadAssembly(ModuleBytes(VELA_TEST_GameModule_PATH), "HotDlls/Game.dll.bytes");
}

TEST(CodeLoader, ModuleLoadedFromBytesIsFoundAndCalledByName) {
    // Set before the load and read back through AppIdentifier below, which would differ if the
    // module worked on a copy of this state.
    engine::Application::SetIdentifier("com.example.shared");
    size_t before = CodeLoader::GetAssemblies().size();
    auto game = LoadGame();
    EXPECT_EQ(game->name(), "Game");
    EXPECT_EQ(game->moduleName(), "HotDlls/Game.dll.bytes");
    ASSERT_EQ(CodeLoader::GetAssemblies().size(), before + 1);
    EXPECT_EQ(CodeLoader::GetAssemblies().back(), game);
    EXPECT_EQ(CodeLoader::FindAssembly("Game")->name(), "Game");
    EXPECT_EQ(CodeLoader::FindAssembly("game"), nullptr) << "names compare exactly";

    const AssemblyType* type = game->GetType("TheGame");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(game->GetType("Game.TheGame"), nullptr);
    EXPECT_EQ(type->baseType(), game->GetType("GameSingleton"));
    EXPECT_TRUE(type->HasStaticOperation("GetInstance")) << "inherited from the base";
    EXPECT_FALSE(type->HasStaticOperation("Init")) << "Init is an instance operation";

    engine::LogCapture log;
    auto instance = std::get<ModuleObject>(type->CallStatic("GetInstance"));
    EXPECT_EQ(instance.type, type);
    instance.Call("Init");
    // The same operation, reached through the type instead of the object. Both calls act on one
    // instance, so its counter goes from 1 to 2.
    type->Call(instance, "Init");
    EXPECT_EQ(std::get<int64_t>(instance.Call("InitCount")), 2);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"TheGame.Init 1", "TheGame.Init 2"}))
        << "the module logs through the shell's own log";
    EXPECT_EQ(std::get<std::string>(type->CallStatic("AppIdentifier")), "com.example.shared")
        << "the module sees the shell's process-wide state";
    // An instance of the derived type is a base instance too.
    EXPECT_NO_THROW(game->GetType("GameSingleton")->Call(instance, "InitCount"));
}

TEST(CodeLoader, ValuesCrossTheModuleBoundaryBothWays) {
    auto game = LoadGame();
    const AssemblyType* type = game->GetType("TheGame");
    auto instance = std::get<ModuleObject>(type->CallStatic("GetInstance"));

    // Six kinds of value go in, and Describe answers with one line for each, in order. The
    // explicit int64_t and std::string choose the variant's alternative outright instead of
    // leaving it to conversions from int or a character pointer.
    ModuleArgs all = {std::monostate{}, true, int64_t{-3}, 2.5, std::string("hi"), instance};
    EXPECT_EQ(std::get<std::string>(type->CallStatic("Describe", all)),
              "none\nbool true\nint -3\ndouble 2.500000\ntext hi\nobject TheGame\n");
    EXPECT_EQ(std::get<int64_t>(type->CallStatic("Add", {int64_t{2}, int64_t{40}})), 42);
    EXPECT_DOUBLE_EQ(std::get<double>(type->CallStatic("Half", {3.0})), 1.5);
    // The object goes back into the module and must be recognised there as the same one.
    EXPECT_TRUE(std::get<bool>(type->CallStatic("IsSame", {instance})));
}

TEST(CodeLoader, CallErrorsNameWhatIsMissing) {
    auto game = LoadGame();
    const AssemblyType* type = game->GetType("TheGame");
    auto instance = std::get<ModuleObject>(type->CallStatic("GetInstance"));
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* fragment;
    };
    // An operation of the wrong kind counts as absent: Init exists, but only for instances, so the
    // static call finds no such operation. A wrong number of arguments is caught by the declared
    // count, a wrong kind by the operation itself.
    const Case cases[] = {
        {"missing static", [&] { type->CallStatic("Start"); }, "no static operation 'Start'"},
        {"instance operation called static", [&] { type->CallStatic("Init"); }, "no static operation 'Init'"},
        {"missing instance", [&] { instance.Call("Quit"); }, "no instance operation 'Quit'"},
        {"wrong argument count", [&] { type->CallStatic("Add", {int64_t{1}}); }, "takes 2 arguments, not 1"},
        {"argument kind the operation refuses", [&] { type->CallStatic("Add", {int64_t{1}, std::string("2")}); },
         "Add takes two integers"},
        {"error raised inside", [&] { type->CallStatic("Fail"); }, "the game refused"},
        {"object of a type the module does not list", [&] { type->CallStatic("Stray"); }, "unknown type 'NoSuchType'"},
        {"empty object", [&] { ModuleObject{}.Call("Init"); }, "empty module object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            // This records a failure without throwing, so the catch below cannot mistake it for
            // the expected error.
            ADD_FAILURE() << "the call should have failed";
        } catch (const engine::Exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
    }
    // The loop catches the common base class, so the more exact types are checked here.
    EXPECT_THROW(type->CallStatic("Fail"), engine::InvalidOperationException) << "the module's error type passes through";
    EXPECT_THROW(type->CallStatic("Start"), engine::KeyNotFoundException);
    EXPECT_THROW(type->CallStatic("Add", {}), engine::ArgumentException);
}

TEST(CodeLoader, BytesThatAreNoModuleAreRefusedNamingTheModule) {
    size_t before = CodeLoader::GetAssemblies().size();
    // The intact module is the source of two broken ones; it must be at least 1024 bytes long for
    // the cut to stay within it.
    engine::Bytes game = ModuleBytes(VELA_TEST_GameModule_PATH);
    // Cut inside the first loaded segment: a cut only through the debug sections
    // at the end leaves a module that loads.
    engine::Bytes truncated(game.begin(), game.begin() + 1024);
    engine::Bytes corrupted = game;
    // Flipping all bits changes the byte whatever machine the module was built for; 0x3E, for
    // example, becomes 0xC1.
    corrupted[18] ^= 0xFF; // the ELF machine
    struct Case {
        const char* name;
        engine::Bytes bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", {}, "it is empty"},
        {"text", engine::Bytes{'h', 'e', 'l', 'l', 'o'}, "not an ELF shared object"},
        {"truncated module", truncated, "truncated"},
        {"module of another machine", corrupted, "another machine"},
        {"shared object without entry", ModuleBytes(VELA_TEST_NoEntryModule_PATH), "exports no vela_module_info"},
        {"module of another ABI version", ModuleBytes(VELA_TEST_WrongAbiModule_PATH), "module ABI version 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row loads under its own name, such as HotDlls/empty.dll.bytes, so the message is
        // shown to quote the name it was given.
        std::string moduleName = std::string("HotDlls/") + c.name + ".dll.bytes";
        try {
            CodeLoader::LoadAssembly(c.bytes, moduleName);
            ADD_FAILURE() << "the load should have failed";
        } catch (const engine::InvalidDataException& e) {
            std::string what = e.what();
            EXPECT_NE(what.find("module '" + moduleName + "'"), std::string::npos) << what;
            EXPECT_NE(what.find(c.reason), std::string::npos) << what;
        }
    }
    EXPECT_EQ(CodeLoader::GetAssemblies().size(), before);
}

// Tables of modules linked into the player: a correct one, then broken ones.
VelaValue Nothing(const VelaValue*, int32_t) { return VelaNoneValue(); }
const VelaOperationInfo kOps[] = {{"Run", VELA_OPERATION_STATIC, 0, Nothing, nullptr}};
// Marked as an instance operation, but with only the slot filled that the static one above uses,
// so the function it needs is null.
const VelaOperationInfo kBadOps[] = {{"Run", VELA_OPERATION_INSTANCE, 0, Nothing, nullptr}};
const VelaTypeInfo kGoodTypes[] = {{"Main", nullptr, kOps, 1}};
const VelaTypeInfo kUnknownBase[] = {{"Main", "Base", kOps, 1}};
// Both bases named here are in the table, so only the check for cycles can refuse it. That takes
// the count 2 below: with 1, B would be an unknown base.
const VelaTypeInfo kCycle[] = {{"A", "B", kOps, 1}, {"B", "A", kOps, 1}};
const VelaTypeInfo kTwice[] = {{"A", nullptr, kOps, 1}, {"A", nullptr, kOps, 1}};
const VelaTypeInfo kNoFunction[] = {{"A", nullptr, kBadOps, 1}};

TEST(CodeLoader, LinkedModulesAreListedAndTheirTablesChecked) {
    size_t before = CodeLoader::GetAssemblies().size();
    // The last number is the length of the type table, which cannot be told from the pointer and
    // so must match the array.
    const VelaModuleInfo good = {VELA_MODULE_ABI_VERSION, "Excel", kGoodTypes, 1};
    auto excel = CodeLoader::AddLinkedModule(&good, "linked Excel");
    EXPECT_EQ(CodeLoader::FindAssembly("Excel"), excel);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(excel->GetType("Main")->CallStatic("Run")));

    struct Case {
        const char* name;
        VelaModuleInfo info;
        const char* reason;
    };
    const Case cases[] = {
        {"no assembly name", {VELA_MODULE_ABI_VERSION, "", kGoodTypes, 1}, "names no assembly"},
        {"unknown base", {VELA_MODULE_ABI_VERSION, "M", kUnknownBase, 1}, "unknown base type 'Base'"},
        {"cycle of bases", {VELA_MODULE_ABI_VERSION, "M", kCycle, 2}, "form a cycle"},
        {"type twice", {VELA_MODULE_ABI_VERSION, "M", kTwice, 2}, "listed twice"},
        {"operation without function", {VELA_MODULE_ABI_VERSION, "M", kNoFunction, 1}, "is malformed"},
        {"negative type count", {VELA_MODULE_ABI_VERSION, "M", kGoodTypes, -1}, "type table is malformed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            CodeLoader::AddLinkedModule(&c.info, c.name);
            ADD_FAILURE() << "the table should have been refused";
        } catch (const engine::InvalidDataException& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            // The label passed along with the table has to appear in the message too, beside the
            // reason.
            EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
        }
    }
    // Only the good table was added; the six refused ones left nothing in the list.
    EXPECT_EQ(CodeLoader::GetAssemblies().size(), before + 1);
}

TEST(MetadataSupplement, RecordsEveryImageItIsGiven) {
    using engine::MetadataLoadResult;
    using engine::MetadataMode;
    using engine::MetadataSupplement;
    // The record outlives a single call, so it is emptied first; earlier loads would otherwise
    // shift the indexes and the count below.
    MetadataSupplement::ResetForTesting();
    engine::Bytes app = {'a', 'p', 'p'}, framework = {'f', 'w', 0xFF};
    EXPECT_EQ(MetadataSupplement::Load(app, MetadataMode::SuperSet), MetadataLoadResult::Ok);
    EXPECT_EQ(MetadataSupplement::Load(framework, MetadataMode::Consistent), MetadataLoadResult::Ok);
    EXPECT_EQ(MetadataSupplement::Load(app, MetadataMode::SuperSet), MetadataLoadResult::AlreadyLoaded);
    EXPECT_EQ(MetadataSupplement::Load({}, MetadataMode::SuperSet), MetadataLoadResult::BadImage);

    // The repeated image and the empty one are turned down by their result, yet each still gets an
    // entry, so four loads give four images in the order of the calls.
    auto images = MetadataSupplement::images();
    ASSERT_EQ(images.size(), 4u);
    EXPECT_EQ(images[0].size, 3u);
    EXPECT_EQ(images[0].crc32, 0xC96E70CFu); // CRC-32 of "app"
    EXPECT_EQ(images[0].mode, MetadataMode::SuperSet);
    EXPECT_EQ(images[1].mode, MetadataMode::Consistent);
    EXPECT_EQ(images[2].result, MetadataLoadResult::AlreadyLoaded);
    EXPECT_EQ(images[3].result, MetadataLoadResult::BadImage);
}

} // namespace
