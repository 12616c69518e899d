#pragma once
// Scenes by name. A scene is a builder that creates its root objects. Loading
// destroys every root object not marked to survive scene changes, then builds
// the new scene; inside a frame the load happens at the end of that frame.
#include <functional>
#include <string>

namespace engine {

class SceneManager {
public:
    static void RegisterScene(const std::string& name, std::function<void()> build);
    static bool HasScene(const std::string& name);
    // Throws ArgumentException for an unknown scene.
    static void LoadScene(const std::string& name);
    static const std::string& activeSceneName();
};

} // namespace engine
