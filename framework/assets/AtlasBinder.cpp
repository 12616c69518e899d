/*
 * Connects the engine's atlas events to the asset manager through two static handlers. A request
 * is answered inside the event call with what AssetManager::LoadAtlas returns for the tag, while a
 * registration is only logged.
 */
#include "framework/assets/AtlasBinder.h"

#include "framework/assets/AssetManager.h"

#include "engine/core/Debug.h"
#include "engine/core/Time.h"

namespace vela {

void AtlasBinder::Register() {
    // The flag is never cleared, so the handlers are added once per process; a second pair would
    // load and answer each request twice.
    static bool registered = false;
    if (registered) return;
    registered = true;
    engine::SpriteAtlasManager::atlasRequested().Add(
        engine::Action<std::string, engine::SpriteAtlasManager::Answer>::Bind<&AtlasBinder::OnAtlasRequested>());
    engine::SpriteAtlasManager::atlasRegistered().Add(
        engine::Action<std::shared_ptr<engine::SpriteAtlas>>::Bind<&AtlasBinder::OnAtlasRegistered>());
}

void AtlasBinder::OnAtlasRequested(std::string tag, engine::SpriteAtlasManager::Answer answer) {
    engine::Debug::Log("### atlasRequested: " + tag + std::to_string(engine::Time::frameCount()));
    answer(AssetManager::LoadAtlas(tag));
}

void AtlasBinder::OnAtlasRegistered(std::shared_ptr<engine::SpriteAtlas> atlas) {
    engine::Debug::Log("### atlasRegistered: " + atlas->ToString() + std::to_string(engine::Time::frameCount()));
}

} // namespace vela
