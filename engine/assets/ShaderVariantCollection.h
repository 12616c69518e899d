#pragma once
// A list of shader variants (shader name and keyword set) to compile ahead of
// use. WarmUp compiles them now; the engine counts each warm-up.
#include "engine/assets/Asset.h"

#include <string>
#include <vector>

namespace engine {

class ShaderVariantCollection final : public Asset {
public:
    struct Variant {
        std::string shaderName;
        std::vector<std::string> keywords;
        bool operator==(const Variant&) const = default;
    };

    ShaderVariantCollection(std::string name, std::vector<Variant> variants)
        : Asset(std::move(name)), m_variants(std::move(variants)) {}

    const char* typeName() const override { return "ShaderVariantCollection"; }
    const std::vector<Variant>& variants() const { return m_variants; }
    int variantCount() const { return static_cast<int>(m_variants.size()); }
    // Distinct shader names among the variants.
    int shaderCount() const;

    void WarmUp() { ++m_warmUpCount; }
    bool isWarmedUp() const { return m_warmUpCount > 0; }
    int warmUpCount() const { return m_warmUpCount; }

private:
    std::vector<Variant> m_variants;
    int m_warmUpCount = 0;
};

} // namespace engine
