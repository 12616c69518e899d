// A game module built outside the project's tree: the assembly "Hello" with
// one static operation, "Greet".
#include "engine/core/Format.h"
#include "engine/platform/ModuleAbi.h"

#include <string>

namespace {

std::string g_text;

VelaValue Greet(const VelaValue*, int32_t) {
    g_text = engine::Format("hello from {0}, built against the installed package", "Hello");
    return VelaTextValue(g_text.c_str());
}

const VelaOperationInfo kOperations[] = {{"Greet", VELA_OPERATION_STATIC, 0, Greet, nullptr}};
const VelaTypeInfo kTypes[] = {{"Hello", nullptr, kOperations, 1}};
const VelaModuleInfo kModule = {VELA_MODULE_ABI_VERSION, "Hello", kTypes, 1};

} // namespace

VELA_DEFINE_MODULE_ENTRY { return &kModule; }
