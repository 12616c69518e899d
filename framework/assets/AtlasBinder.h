#pragma once
// Answers the engine's requests for sprite atlases from the asset manager, and
// writes each request and registration to the platform log with the frame
// number. Registered when AssetManager is first used.
#include "engine/assets/SpriteAtlasManager.h"

#include <memory>
#include <string>

namespace vela {

class AtlasBinder {
public:
    // Subscribes to the engine's two atlas events; a second call does nothing.
    static void Register();

private:
    static void OnAtlasRequested(std::string tag, engine::SpriteAtlasManager::Answer answer);
    static void OnAtlasRegistered(std::shared_ptr<engine::SpriteAtlas> atlas);
};

} // namespace vela
