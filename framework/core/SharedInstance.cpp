#include "framework/core/SharedInstance.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vela::detail {

namespace {

// Names of types local to one translation unit (anonymous namespaces) start
// with '*' and repeat across units; such a type cannot be shared between
// modules anyway, so its key adds the address of its type_info.
std::string KeyOf(const std::type_info& type) {
    const char* name = type.name();
    if (name[0] != '*') return name;
    return std::string(name) + "@" + std::to_string(reinterpret_cast<std::uintptr_t>(&type));
}

} // namespace

void* SharedInstance(const std::type_info& type, void* (*make)()) {
    // Recursive: making one service may ask for another.
    static auto* mutex = new std::recursive_mutex();
    static auto* instances = new std::unordered_map<std::string, void*>();
    std::lock_guard lock(*mutex);
    const std::string key = KeyOf(type);
    if (auto it = instances->find(key); it != instances->end()) return it->second;
    void* made = make();
    instances->emplace(key, made);
    return made;
}

} // namespace vela::detail
