// A game module sees the shell's process-wide services: the singletons, the
// collection pools, the event bus, the scheduler and the bundle manager are
// the same objects on both sides.
#include "engine/core/File.h"
#include "engine/platform/CodeLoader.h"
#include "framework/assets/ABManager.h"
#include "framework/core/CollectionPools.h"
#include "framework/core/EventDispatcher.h"
#include "framework/core/Scheduler.h"
#include "framework/lang/LangManager.h"

#include <gtest/gtest.h>

namespace {

// The module is loaded at the first use and kept in a function-local static, so the tests in this
// process share one copy and the returned reference stays valid after the call.
const engine::AssemblyType& Services() {
    static auto assembly = engine::CodeLoader::LoadAssembly(engine::File::ReadAllBytes(VELA_TEST_SERVICES_MODULE_PATH),
                                                            "HotDlls/Services.dll.bytes");
    return *assembly->GetType("Services");
}

// std::get throws if the operation answers with another type than T, so T must be the exact type
// the module returns: int64_t even for a small count.
template <class T>
T Call(const std::string& operation, const engine::ModuleArgs& args = {}) {
    return std::get<T>(Services().CallStatic(operation, args));
}

// Turns a pointer into a plain integer, so that an address from the module can be compared with
// the shell's; equal numbers mean the same object, not an equal copy.
int64_t Address(const void* pointer) { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(pointer)); }

TEST(ModuleServices, SingletonIsTheShellsInstance) {
    auto texts = std::make_shared<vela::LangManager::LangDict>(vela::LangManager::LangDict{{"Title", "Vela"}});
    vela::LangManager::GetInstance().Init(vela::LangName::EN, texts, std::make_shared<vela::LangManager::LangDict>());

    EXPECT_EQ(Call<int64_t>("LangManagerInstance"), Address(&vela::LangManager::GetInstance()));
    EXPECT_EQ(Call<std::string>("LangText", {std::string("Title")}), "Vela") << "the module reads the shell's tables";
}

TEST(ModuleServices, CollectionPoolIsTheShells) {
    auto list = vela::ListPool<int>::Get();
    // The address is noted before the release, which moves the list away. No other int list may be
    // taken in between, or the module would get a different one.
    const int64_t returned = Address(list.get());
    vela::ListPool<int>::Release(std::move(list));
    EXPECT_EQ(Call<int64_t>("TakeIntList"), returned) << "the module takes the list the shell returned";
}

TEST(ModuleServices, EventBusSchedulerAndBundleManagerAreTheShells) {
    EXPECT_EQ(Call<int64_t>("M2vChannel"), Address(&vela::EventDispatcher::m2v()));
    EXPECT_EQ(Call<int64_t>("ResidentBundleNames"), Address(&vela::ABManager::residentABNames()));

    // Compared with the count before, not with a fixed number, because other tasks may already be
    // registered.
    const int32_t before = vela::Scheduler::diagnostics().registered;
    vela::Scheduler::Update(vela::Scheduler::Callback([] {}));
    EXPECT_EQ(Call<int64_t>("RegisteredTasks"), before + 1);
}

TEST(ModuleServices, AModuleLinksTheFrameworksMarkerType) {
    EXPECT_TRUE(Call<bool>("MakeAotPreserve")) << "the module was opened, so AotPreserve's constructor resolved";
}

} // namespace
