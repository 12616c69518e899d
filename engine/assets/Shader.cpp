/*
 * Keeps one process-wide table through which shaders are found by name. The table owns the
 * built-ins but only watches created shaders through weak pointers, so being listed does not keep
 * a shader loaded.
 */
#include "engine/assets/Shader.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {

struct ShaderTable {
    std::vector<std::shared_ptr<Shader>> builtIns;
    std::vector<std::weak_ptr<Shader>> loaded;
};

ShaderTable& Table() {
    static ShaderTable* table = new ShaderTable();
    return *table;
}

} // namespace

std::shared_ptr<Shader> Shader::Create(std::string name) {
    std::shared_ptr<Shader> shader(new Shader(std::move(name)));
    auto& loaded = Table().loaded;
    // Each Create first drops the entries of freed shaders, which keeps the list from growing with
    // every load.
    std::erase_if(loaded, [](const std::weak_ptr<Shader>& w) { return w.expired(); });
    loaded.push_back(shader);
    return shader;
}

std::shared_ptr<Shader> Shader::Find(const std::string& name) {
    auto& table = Table();
    if (table.builtIns.empty()) {
        // Constructed directly, since Create would list them among the loaded shaders too.
        for (const char* builtIn : {"UI/Default", "Sprites/Default"})
            table.builtIns.push_back(std::shared_ptr<Shader>(new Shader(builtIn)));
    }
    for (auto& s : table.builtIns)
        if (s->IsAlive() && s->name() == name) return s;
    // A shader may be destroyed while someone still holds it, so a successful lock is not enough
    // and IsAlive is asked as well.
    for (auto& w : table.loaded)
        if (auto s = w.lock(); s && s->IsAlive() && s->name() == name) return s;
    return nullptr;
}

} // namespace engine
