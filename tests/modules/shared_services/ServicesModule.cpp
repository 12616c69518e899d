// A module built as the game's are (hidden symbols, opened privately) that
// reports which process-wide services it reaches: the tests compare them with
// the shell's own. Addresses travel as integers.
#include "engine/platform/ModuleAbi.h"
#include "framework/assets/ABManager.h"
#include "framework/core/AotPreserve.h"
#include "framework/core/CollectionPools.h"
#include "framework/core/EventDispatcher.h"
#include "framework/core/Scheduler.h"
#include "framework/lang/LangManager.h"

#include <cstdint>
#include <string>

namespace {

std::string g_text; // text handed back stays valid until the next call

VelaValue Address(const void* pointer) { return VelaIntValue(static_cast<int64_t>(reinterpret_cast<uintptr_t>(pointer))); }

VelaValue LangManagerInstance(const VelaValue*, int32_t) { return Address(&vela::LangManager::GetInstance()); }

VelaValue LangText(const VelaValue* args, int32_t) {
    g_text = vela::LangManager::GetString(args[0].as.text);
    return VelaTextValue(g_text.c_str());
}

// Takes a list from the pool and keeps it: its address tells which pool gave it.
VelaValue TakeIntList(const VelaValue*, int32_t) { return Address(vela::ListPool<int>::Get().get()); }

VelaValue M2vChannel(const VelaValue*, int32_t) { return Address(&vela::EventDispatcher::m2v()); }

VelaValue RegisteredTasks(const VelaValue*, int32_t) { return VelaIntValue(vela::Scheduler::diagnostics().registered); }

VelaValue ResidentBundleNames(const VelaValue*, int32_t) { return Address(&vela::ABManager::residentABNames()); }

// Makes the framework's marker type, whose constructor the framework library exports.
VelaValue MakeAotPreserve(const VelaValue*, int32_t) {
    [[maybe_unused]] vela::AotPreserve marker;
    return VelaBoolValue(1);
}

const VelaOperationInfo kOperations[] = {
    {"LangManagerInstance", VELA_OPERATION_STATIC, 0, LangManagerInstance, nullptr},
    {"LangText", VELA_OPERATION_STATIC, 1, LangText, nullptr},
    {"TakeIntList", VELA_OPERATION_STATIC, 0, TakeIntList, nullptr},
    {"M2vChannel", VELA_OPERATION_STATIC, 0, M2vChannel, nullptr},
    {"RegisteredTasks", VELA_OPERATION_STATIC, 0, RegisteredTasks, nullptr},
    {"ResidentBundleNames", VELA_OPERATION_STATIC, 0, ResidentBundleNames, nullptr},
    {"MakeAotPreserve", VELA_OPERATION_STATIC, 0, MakeAotPreserve, nullptr},
};

const VelaTypeInfo kTypes[] = {{"Services", nullptr, kOperations, sizeof(kOperations) / sizeof(kOperations[0])}};

const VelaModuleInfo kModule = {VELA_MODULE_ABI_VERSION, "Services", kTypes, 1};

} // namespace

extern "C" __attribute__((visibility("default"))) const VelaModuleInfo* vela_module_info(void) { return &kModule; }
