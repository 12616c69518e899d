#pragma once
// The text component's font materials, keyed by the registry's own hash of a
// material's name (HashOf), as text rendering looks them up.
//
//   FontMaterialRegistry::Add(FontMaterialRegistry::HashOf(m->name()), m);
#include "engine/assets/Material.h"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class FontMaterialRegistry {
public:
    // A 32-bit hash over the name's bytes: h = (h * 33) ^ byte, starting at 0,
    // wrapping on overflow.
    static int32_t HashOf(const std::string& name);

    // A second material under the same hash replaces the first.
    static void Add(int32_t hash, std::shared_ptr<Material> material);
    // Null when nothing is registered under the hash.
    static std::shared_ptr<Material> Find(int32_t hash);
    static bool Contains(int32_t hash);
    static bool Remove(int32_t hash);
    static int count();
    static void Clear();
};

} // namespace engine
