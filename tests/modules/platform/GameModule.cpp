// A loadable module for the code-loader tests: the assembly "Game" with an
// entry type "TheGame" whose "GetInstance" is inherited from its base, as a
// game's singleton entry would be.
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/platform/ModuleAbi.h"

#include <string>

namespace {

struct TheGame {
    int64_t initCount = 0;
};

TheGame g_game;
std::string s_text; // text handed back stays valid until the next call (no thread_local: see ModuleAbi.h)

VelaValue GetInstance(const VelaValue*, int32_t) { return VelaObjectValue(&g_game, "TheGame"); }

VelaValue Init(void* self, const VelaValue*, int32_t) {
    auto* game = static_cast<TheGame*>(self);
    game->initCount++;
    engine::Debug::Log("TheGame.Init " + std::to_string(game->initCount));
    return VelaNoneValue();
}

VelaValue InitCount(void* self, const VelaValue*, int32_t) {
    return VelaIntValue(static_cast<TheGame*>(self)->initCount);
}

VelaValue Add(const VelaValue* args, int32_t) {
    if (args[0].kind != VELA_VALUE_INT || args[1].kind != VELA_VALUE_INT)
        throw engine::ArgumentException("Add takes two integers");
    return VelaIntValue(args[0].as.integer + args[1].as.integer);
}

// Names the kinds of its arguments and reads them back, one per line.
VelaValue Describe(const VelaValue* args, int32_t count) {
    s_text.clear();
    for (int32_t i = 0; i < count; ++i) {
        const VelaValue& v = args[i];
        switch (v.kind) {
        case VELA_VALUE_NONE: s_text += "none"; break;
        case VELA_VALUE_BOOL: s_text += v.as.boolean ? "bool true" : "bool false"; break;
        case VELA_VALUE_INT: s_text += "int " + std::to_string(v.as.integer); break;
        case VELA_VALUE_DOUBLE: s_text += "double " + std::to_string(v.as.number); break;
        case VELA_VALUE_TEXT: s_text += std::string("text ") + v.as.text; break;
        case VELA_VALUE_OBJECT: s_text += std::string("object ") + v.as.object.typeName; break;
        }
        s_text += "\n";
    }
    return VelaTextValue(s_text.c_str());
}

// Reads process-wide state that the shell set: the module shares the engine library.
VelaValue AppIdentifier(const VelaValue*, int32_t) {
    s_text = engine::Application::identifier();
    return VelaTextValue(s_text.c_str());
}

VelaValue Half(const VelaValue* args, int32_t) { return VelaDoubleValue(args[0].as.number / 2); }

VelaValue IsSame(const VelaValue* args, int32_t) {
    return VelaBoolValue(args[0].kind == VELA_VALUE_OBJECT && args[0].as.object.pointer == &g_game);
}

VelaValue Fail(const VelaValue*, int32_t) { throw engine::InvalidOperationException("the game refused"); }

VelaValue Stray(const VelaValue*, int32_t) { return VelaObjectValue(&g_game, "NoSuchType"); }

const VelaOperationInfo kBaseOperations[] = {
    {"GetInstance", VELA_OPERATION_STATIC, 0, GetInstance, nullptr},
};

const VelaOperationInfo kGameOperations[] = {
    {"Init", VELA_OPERATION_INSTANCE, 0, nullptr, Init},
    {"InitCount", VELA_OPERATION_INSTANCE, 0, nullptr, InitCount},
    {"Add", VELA_OPERATION_STATIC, 2, Add, nullptr},
    {"Describe", VELA_OPERATION_STATIC, VELA_ANY_ARGUMENT_COUNT, Describe, nullptr},
    {"AppIdentifier", VELA_OPERATION_STATIC, 0, AppIdentifier, nullptr},
    {"Half", VELA_OPERATION_STATIC, 1, Half, nullptr},
    {"IsSame", VELA_OPERATION_STATIC, 1, IsSame, nullptr},
    {"Fail", VELA_OPERATION_STATIC, 0, Fail, nullptr},
    {"Stray", VELA_OPERATION_STATIC, 0, Stray, nullptr},
};

const VelaTypeInfo kTypes[] = {
    {"GameSingleton", nullptr, kBaseOperations, 1},
    {"TheGame", "GameSingleton", kGameOperations, sizeof(kGameOperations) / sizeof(kGameOperations[0])},
};

const VelaModuleInfo kModule = {VELA_MODULE_ABI_VERSION, "Game", kTypes, 2};

} // namespace

extern "C" const VelaModuleInfo* vela_module_info(void) { return &kModule; }
