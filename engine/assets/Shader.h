#pragma once
// A shader, known by its declared name ("UI/Default"). Find looks among the
// engine's built-in shaders and every shader currently loaded.
#include "engine/assets/Asset.h"

#include <memory>
#include <string>

namespace engine {

class Shader final : public Asset {
public:
    // Makes a shader and lists it for Find while it is alive.
    static std::shared_ptr<Shader> Create(std::string name);
    // A live shader of that name: built-ins first, then loaded shaders in load
    // order; null when none. Built-ins: "UI/Default", "Sprites/Default".
    static std::shared_ptr<Shader> Find(const std::string& name);

    const char* typeName() const override { return "Shader"; }

private:
    explicit Shader(std::string name) : Asset(std::move(name)) {}
};

} // namespace engine
