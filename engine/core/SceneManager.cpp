/*
 * Keeps scene builders by name and swaps scenes through DoLoad, at once outside a frame or through
 * the engine's pending load inside one. That slot holds a single load, so a later request in the
 * same frame replaces an earlier one.
 */
#include "engine/core/SceneManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"

#include <map>

namespace engine {

namespace {

struct Scenes {
    std::map<std::string, std::function<void()>> builders;
    std::string active;
};

Scenes& S() {
    static Scenes s;
    return s;
}

void DoLoad(const std::string& name) {
    // A copy, because destroying roots may change the engine's list during the loop.
    auto roots = Engine::Instance().rootObjects();
    for (auto& r : roots)
        if (!r->survivesSceneChange()) Object::DestroyImmediate(r);
    S().active = name;
    // Copied, so that a builder that registers its own name again does not replace the function
    // being run.
    auto build = S().builders.at(name);
    build();
}

} // namespace

void SceneManager::RegisterScene(const std::string& name, std::function<void()> build) {
    S().builders[name] = std::move(build);
}

bool SceneManager::HasScene(const std::string& name) { return S().builders.count(name) > 0; }

void SceneManager::LoadScene(const std::string& name) {
    if (!HasScene(name)) throw ArgumentException("no scene named \"" + name + "\"");
    auto& engine = Engine::Instance();
    if (engine.inFrame()) engine.m_pendingSceneLoad = [name] { DoLoad(name); };
    else DoLoad(name);
}

const std::string& SceneManager::activeSceneName() { return S().active; }

} // namespace engine
