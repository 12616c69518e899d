// A code module built for another version of the module ABI.
#include "engine/platform/ModuleAbi.h"

namespace {
const VelaModuleInfo kModule = {VELA_MODULE_ABI_VERSION + 1, "Future", nullptr, 0};
}

extern "C" const VelaModuleInfo* vela_module_info(void) { return &kModule; }
