/*
 * Counts shaders by collecting their names in a set, so variants that differ only in keywords
 * count once.
 */
#include "engine/assets/ShaderVariantCollection.h"

#include <set>

namespace engine {

int ShaderVariantCollection::shaderCount() const {
    std::set<std::string> names;
    for (auto& v : m_variants) names.insert(v.shaderName);
    return static_cast<int>(names.size());
}

} // namespace engine
