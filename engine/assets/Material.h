#pragma once
// A material: a name and the shader it draws with. A loaded material knows its
// shader by name; the shader object is attached when one is set.
#include "engine/assets/Shader.h"

#include <memory>
#include <string>

namespace engine {

class Material final : public Asset {
public:
    Material(std::string name, std::string shaderName)
        : Asset(std::move(name)), m_shaderName(std::move(shaderName)) {}
    // A new, unnamed material that uses `shader`.
    explicit Material(std::shared_ptr<Shader> shader) : Asset("") { SetShader(std::move(shader)); }

    const char* typeName() const override { return "Material"; }
    const std::string& shaderName() const { return m_shaderName; }
    const std::shared_ptr<Shader>& shader() const { return m_shader; }
    // Null clears the shader object and keeps the name.
    void SetShader(std::shared_ptr<Shader> shader) {
        m_shader = std::move(shader);
        if (m_shader) m_shaderName = m_shader->name();
    }

private:
    std::string m_shaderName;
    std::shared_ptr<Shader> m_shader;
};

} // namespace engine
