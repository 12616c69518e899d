#pragma once
// Small helpers shared by the sample game's modules: the exported entry,
// argument checks and text handed back across the module boundary
// (engine/platform/ModuleAbi.h), and lookups of types in other modules.
// Modules are built with hidden symbols, so each module's copy of these
// helpers stays its own.
#include "engine/core/Errors.h"
#include "engine/platform/CodeLoader.h"
#include "engine/platform/ModuleAbi.h"

#include <cstdint>
#include <string>

// Marks the module entry: the one symbol a game module exports.
#define GAME_MODULE_ENTRY VELA_DEFINE_MODULE_ENTRY

namespace game {

// Text handed back stays valid until the next call into this module, as the
// module ABI asks; the loader copies it at once. Game code runs on the main
// thread only, so one buffer per module does. (Not a thread_local: the
// sanitizers of our toolchain misread the thread-local storage of modules
// opened from memory files and crash the leak check at exit.)
inline VelaValue ReturnText(std::string text) {
    static std::string s_text;
    s_text = std::move(text);
    return VelaTextValue(s_text.c_str());
}

inline std::string TextArg(const VelaValue* args, int32_t index, const char* operation) {
    if (args[index].kind != VELA_VALUE_TEXT || !args[index].as.text)
        throw engine::ArgumentException(std::string(operation) + ": argument " + std::to_string(index) + " must be text");
    return args[index].as.text;
}

inline int64_t IntArg(const VelaValue* args, int32_t index, const char* operation) {
    if (args[index].kind != VELA_VALUE_INT)
        throw engine::ArgumentException(std::string(operation) + ": argument " + std::to_string(index) +
                                        " must be an integer");
    return args[index].as.integer;
}

// A type of another loaded module, by the assembly's simple name and the
// type's name. Throws engine::KeyNotFoundException when either is missing,
// which is what a module loaded before the ones it needs meets.
inline const engine::AssemblyType& FindType(const std::string& assemblyName, const std::string& typeName) {
    std::shared_ptr<const engine::Assembly> assembly = engine::CodeLoader::FindAssembly(assemblyName);
    if (!assembly) throw engine::KeyNotFoundException("the assembly '" + assemblyName + "' is not loaded");
    const engine::AssemblyType* type = assembly->GetType(typeName);
    if (!type) throw engine::KeyNotFoundException("the assembly '" + assemblyName + "' has no type '" + typeName + "'");
    return *type;
}

} // namespace game
