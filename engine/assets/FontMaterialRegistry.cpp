/*
 * Holds shared references to materials in one process-wide table keyed by hash, so a material
 * stays alive until it is removed, replaced or cleared.
 */
#include "engine/assets/FontMaterialRegistry.h"

#include "engine/core/Errors.h"

#include <unordered_map>

namespace engine {

namespace {

std::unordered_map<int32_t, std::shared_ptr<Material>>& Table() {
    static auto* table = new std::unordered_map<int32_t, std::shared_ptr<Material>>();
    return *table;
}

} // namespace

int32_t FontMaterialRegistry::HashOf(const std::string& name) {
    uint32_t h = 0;
    // Unsigned arithmetic makes the overflow well defined; the cast at the end only changes the
    // type. For "AB", h goes from 0 to 65, then 65 * 33 = 2145, and 2145 ^ 66 = 2083.
    for (unsigned char c : name) h = ((h << 5) + h) ^ c;
    return static_cast<int32_t>(h);
}

void FontMaterialRegistry::Add(int32_t hash, std::shared_ptr<Material> material) {
    if (!material) throw ArgumentNullException("material");
    Table()[hash] = std::move(material);
}

std::shared_ptr<Material> FontMaterialRegistry::Find(int32_t hash) {
    auto it = Table().find(hash);
    return it == Table().end() ? nullptr : it->second;
}

bool FontMaterialRegistry::Contains(int32_t hash) { return Table().count(hash) != 0; }
bool FontMaterialRegistry::Remove(int32_t hash) { return Table().erase(hash) != 0; }
int FontMaterialRegistry::count() { return static_cast<int>(Table().size()); }
void FontMaterialRegistry::Clear() { Table().clear(); }

} // namespace engine
